#define PCRE2_CODE_UNIT_WIDTH 8
#include "exclusion/ExclusionRegex.h"

#include <pcre2.h>

namespace lodestar {

namespace {

// Far above what a sensible rule needs on a host name of at most a few hundred characters,
// far below what lets a runaway pattern stall a pass over a million names.
constexpr std::uint32_t kMatchLimit = 100'000;
constexpr std::uint32_t kDepthLimit = 1'000;

// \C could split a UTF-8 character and step outside the subject; a host name rule never needs it.
// Invalid UTF-8 in a subject is matched as such instead of failing the match.
constexpr std::uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_CASELESS | PCRE2_UNGREEDY | PCRE2_NEVER_BACKSLASH_C | PCRE2_MATCH_INVALID_UTF;

struct TMatchContextDeleter {
    void operator()(pcre2_match_context* AContext) const { pcre2_match_context_free(AContext); }
};
struct TCodeDeleter {
    void operator()(pcre2_code* ACode) const { pcre2_code_free(ACode); }
};
struct TMatchDataDeleter {
    void operator()(pcre2_match_data* AData) const { pcre2_match_data_free(AData); }
};

pcre2_match_context* LimitedMatchContext() {
    static const std::unique_ptr<pcre2_match_context, TMatchContextDeleter> context = [] {
        std::unique_ptr<pcre2_match_context, TMatchContextDeleter> created(
            pcre2_match_context_create(nullptr));
        if (created) {
            pcre2_set_match_limit(created.get(), kMatchLimit);
            pcre2_set_depth_limit(created.get(), kDepthLimit);
        }
        return created;
    }();
    return context.get();
}

// Only whether there is a match matters, so one pair of offsets serves every pattern; each
// thread keeps its own so that matching never allocates.
pcre2_match_data* ThreadMatchData() {
    thread_local const std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(
        pcre2_match_data_create(1, nullptr));
    return data.get();
}

}  // namespace

struct TExclusionRegex::TCode {
    std::unique_ptr<pcre2_code, TCodeDeleter> FCompiled;
};

TExclusionRegex::TExclusionRegex(std::unique_ptr<TCode> ACode) : FCode(std::move(ACode)) {}

TExclusionRegex::~TExclusionRegex() = default;

std::shared_ptr<const TExclusionRegex> TExclusionRegex::Compile(std::string_view APattern) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    std::unique_ptr<pcre2_code, TCodeDeleter> compiled(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(APattern.data()), APattern.size(), kCompileOptions,
                      &errorCode, &errorOffset, nullptr));
    if (!compiled) return nullptr;
    pcre2_jit_compile(compiled.get(), PCRE2_JIT_COMPLETE);  // without JIT the interpreter matches alike
    return std::make_shared<const TExclusionRegex>(std::make_unique<TCode>(TCode{std::move(compiled)}));
}

TExclusionRegex::TResult TExclusionRegex::Test(std::string_view ASubject) const {
    pcre2_match_data* data = ThreadMatchData();
    pcre2_match_context* context = LimitedMatchContext();
    if (data == nullptr || context == nullptr) return rrFailed;
    // Zero means a match whose offsets did not fit, which is still a match.
    const int result = pcre2_match(FCode->FCompiled.get(), reinterpret_cast<PCRE2_SPTR>(ASubject.data()),
                                   ASubject.size(), 0, 0, data, context);
    if (result >= 0) return rrMatch;
    return result == PCRE2_ERROR_NOMATCH ? rrNoMatch : rrFailed;
}

}  // namespace lodestar
