/*
 * Sets up an AppTextField for one kind of document, postal code or phone number. The type picks
 * the placeholder, the icon and the formatter, and create joins these with the caller's own
 * options.
 */
#include "widgets/form/app_document_field.h"

#include <QLineEdit>

#include "core/utils/input_formatters.h"
#include "widgets/form/app_text_field.h"

namespace AppDocumentField {

QString placeholder(AppDocumentType type) {
  switch (type) {
    case AppDocumentType::cpf:
      return QStringLiteral("000.000.000-00");
    case AppDocumentType::cnpj:
      return QStringLiteral("00.000.000/0000-00");
    case AppDocumentType::cpfCnpj:
      return QStringLiteral("000.000.000-00 ou 00.000.000/0000-00");
    case AppDocumentType::cep:
      return QStringLiteral("00000-000");
    case AppDocumentType::phone:
      return QStringLiteral("(00) 00000-0000");
  }
  return {};
}

QString icon(AppDocumentType type) {
  switch (type) {
    case AppDocumentType::cnpj:
      return QStringLiteral("business");
    case AppDocumentType::cep:
      return QStringLiteral("location_on");
    case AppDocumentType::phone:
      return QStringLiteral("phone");
    case AppDocumentType::cpf:
    case AppDocumentType::cpfCnpj:
      break;
  }
  return QStringLiteral("badge");
}

// New formatter objects are made on each call, so no two fields share one. Both cnpj and cpfCnpj
// leave the switch and get the default CpfCnpjInputFormatter; cpf is the case that passes false.
std::vector<std::shared_ptr<InputFormatter>> formatters(AppDocumentType type) {
  switch (type) {
    case AppDocumentType::cep:
      return {std::make_shared<CepInputFormatter>()};
    case AppDocumentType::phone:
      return {std::make_shared<PhoneInputFormatter>()};
    case AppDocumentType::cpf:
      return {std::make_shared<CpfCnpjInputFormatter>(false)};
    case AppDocumentType::cnpj:
    case AppDocumentType::cpfCnpj:
      break;
  }
  return {std::make_shared<CpfCnpjInputFormatter>()};
}

AppTextField* create(const Options& options, QWidget* parent) {
  AppTextField::Options o;
  o.initialValue = options.initialValue;
  o.label = options.label;
  // A hint from the caller wins; an empty one falls back to the pattern for the type, such as
  // 00000-000 for cep.
  o.hint = options.hint.isEmpty() ? placeholder(options.type) : options.hint;
  o.prefixIcon = icon(options.type);
  o.suffixIcon = options.suffixIcon;
  o.onChanged = options.onChanged;
  o.autofocus = options.autofocus;
  o.formatters = formatters(options.type);
  auto* f = new AppTextField(std::move(o), parent);
  // These hints only steer on-screen keyboards. They do not filter typed or pasted text, so the
  // formatters are still needed.
  f->input()->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoAutoUppercase);
  return f;
}

}  // namespace AppDocumentField
