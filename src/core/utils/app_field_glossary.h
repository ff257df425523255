#pragma once

#include <QString>

// One-sentence explanations of the fiscal, stock, customer and transport field names,
// shown beside a field's caption as a help icon.
namespace AppFieldGlossary {

// The explanation of a field label, or an empty text when the glossary has none.
QString getHintFor(const QString& label);

}  // namespace AppFieldGlossary
