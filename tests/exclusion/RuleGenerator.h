#pragma once

#include <random>
#include <string>

namespace lodestar {

// Names and rules over a small alphabet, so that the rules of each kind often match and often
// do not; some capitals on both sides.
class TGenerator {
  public:
    explicit TGenerator(unsigned ASeed) : FRandom(ASeed) {}

    std::string Label() {
        std::string label;
        const int length = Between(1, 3);
        for (int i = 0; i < length; ++i) label += "abAB1-_"[Between(0, 6)];
        return label;
    }

    std::string Name() {
        std::string name = Label();
        const int labels = Between(0, 3);
        for (int i = 0; i < labels; ++i) name += "." + Label();
        return Between(0, 9) == 0 ? name + "." : name;
    }

    std::string WildcardRule() {
        std::string text = Between(0, 2) == 0 ? "." + Name() : Name();
        switch (Between(0, 3)) {
            case 0:
                return text;
            case 1:
                return "*" + text;
            case 2:
                return text + "*";
            default:
                return "*" + text + "*";
        }
    }

    int Between(int ALow, int AHigh) { return std::uniform_int_distribution<int>(ALow, AHigh)(FRandom); }

  private:
    std::mt19937 FRandom;
};

}  // namespace lodestar
