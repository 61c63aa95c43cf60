#pragma once
// One compiled regular-expression rule: PCRE2, 8-bit UTF, case-insensitive and ungreedy,
// compiled once (with JIT where the library offers it) and matched anywhere in a host name.
// Rules come from users and imported files, so every match runs under match and depth limits;
// a match that hits a limit counts as no match.

#include <memory>
#include <string_view>

namespace lodestar {

class TExclusionRegex {
    struct TCode;

  public:
    // Null when APattern does not compile.
    static std::shared_ptr<const TExclusionRegex> Compile(std::string_view APattern);

    // For Compile only: nothing outside can name a TCode.
    explicit TExclusionRegex(std::unique_ptr<TCode> ACode);
    ~TExclusionRegex();

    enum TResult { rrMatch, rrNoMatch, rrFailed };

    // Safe to call from several threads at once.
    bool Matches(std::string_view ASubject) const { return Test(ASubject) == rrMatch; }
    // rrFailed: a limit was hit or the match failed otherwise.
    TResult Test(std::string_view ASubject) const;

  private:
    std::unique_ptr<TCode> FCode;
};

}  // namespace lodestar
