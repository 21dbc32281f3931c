// The texts the user reads live in the program's resources, one table per
// language, and Windows picks the table for the user's display language.
// Pure code asks for a text by its number here; the program points this at
// its resources when it starts. Patterns hold %1..%9 for what is filled in
// at run time (the product's name, a count, an address) and %% for a
// percent sign.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// Answers the pattern of one text number, or "" when there is none.
using TextSource = std::string (*)(unsigned id);

// Set once at start-up, before any thread asks for a text.
void UseTextSource(TextSource source);

// The pattern of text `id`. Never empty: a number with no text answers
// "#<id>", so that no caller mistakes a missing text for "nothing to say".
std::string TextPattern(unsigned id);

// The pattern with %1..%9 replaced by `args` in order; what is filled in is
// not read again for placeholders.
std::string FillTextPattern(const std::string &pattern, const std::vector<std::string> &args);

// Text `id` filled in.
std::string Text(unsigned id, std::initializer_list<std::string> args = {});

// The placeholder numbers of a pattern in the order they stand, for the
// check that every language fills in the same things.
std::vector<int> TextPlaceholders(const std::string &pattern);
