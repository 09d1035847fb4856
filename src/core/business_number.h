#pragma once
// The business registration number (사업자등록번호): ten digits whose last is a check
// digit over the first nine with the weights 1 3 7 1 3 7 1 3 5, where the ninth digit
// times 5 also adds its tens.

#include <QString>

namespace velmora {

// The digits of a number typed with or without the usual dashes ("123-45-67890"); the
// text unchanged when it holds anything else.
QString BusinessNumberDigits(const QString& typed);
// True for ten digits whose check digit is right.
bool BusinessNumberValid(const QString& digits);
// Nine digits followed by their check digit; the text unchanged when it is not nine digits.
QString WithCheckDigit(const QString& nineDigits);
// "000-00-00000" for ten digits; any other text as it stands.
QString FormatBusinessNumber(const QString& digits);

// The message for a number that is not empty and not valid; empty when it may be stored.
QString BusinessNumberProblem(const QString& typed);

} // namespace velmora
