/*
 * Blank trimming, two-digit base-62 codes and case-blind comparison, the last built on StrToUpper.
 */
#include <cctype>
#include <cstring>

#include "lib/core/text.h"

int trimString(std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool blank = text[i] == ' ';
    // Only the last blank of a run survives, and only before other text: "a  b " becomes "a b".
    bool dropped = blank && (i + 1 == text.size() || text[i + 1] == ' ');
    if (!dropped) kept.push_back(text[i]);
  }
  text = std::move(kept);
  return static_cast<int>(text.size());
}

int trimString(char* text) {
  std::size_t w = 0;
  for (std::size_t r = 0; text[r] != '\0'; ++r) {
    bool dropped = text[r] == ' ' && (text[r + 1] == '\0' || text[r + 1] == ' ');
    // Writing in place works because w never passes r, so the characters still to be read are
    // intact.
    if (!dropped) text[w++] = text[r];
  }
  text[w] = '\0';
  return static_cast<int>(w);
}

int IntToAlpha(int n, char* out) {
  static const char kDigits[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  if (n < 0 || n >= 62 * 62) return 0;
  // For n = 125 the quotient is 2 and the remainder 1, giving "21".
  out[0] = kDigits[n / 62];
  out[1] = kDigits[n % 62];
  return 1;
}

void StrToUpper(char* text) {
  // toupper is undefined for negative values other than EOF, hence the unsigned char cast.
  for (; *text != '\0'; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

void StrToUpper(std::string& text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

int StrCmp(const std::string& a, const std::string& b) {
  std::string ua = a, ub = b;
  StrToUpper(ua);
  StrToUpper(ub);
  return std::strcmp(ua.c_str(), ub.c_str());
}

int StrCmp(const char* a, const char* b) { return StrCmp(std::string(a), std::string(b)); }
