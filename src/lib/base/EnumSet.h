#pragma once
// A set of the members of a small enumeration, the way flag sets are written throughout the
// model: TEnumSet<THostNameFlag>{hnfError, hnfIsLocalhost}.

#include <cstdint>
#include <initializer_list>

namespace lodestar {

template <class E>
class TEnumSet {
  public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> members) {
        for (E member : members) Include(member);
    }

    constexpr bool Contains(E member) const { return (FBits & Bit(member)) != 0; }
    constexpr TEnumSet& Include(E member) {
        FBits |= Bit(member);
        return *this;
    }
    constexpr TEnumSet& Exclude(E member) {
        FBits &= ~Bit(member);
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    // The set as bits, member n at value 1 << n.
    constexpr std::uint32_t Bits() const { return FBits; }
    constexpr bool operator==(const TEnumSet&) const = default;

  private:
    static constexpr std::uint32_t Bit(E member) { return std::uint32_t{1} << static_cast<unsigned>(member); }
    std::uint32_t FBits = 0;
};

}  // namespace lodestar
