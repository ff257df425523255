#include "widgets/form/app_document_field.h"

#include <QLineEdit>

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

AppTextField* create(const Options& options, QWidget* parent) {
  AppTextField::Options o;
  o.initialValue = options.initialValue;
  o.label = options.label;
  o.hint = options.hint.isEmpty() ? placeholder(options.type) : options.hint;
  o.prefixIcon = icon(options.type);
  o.suffixIcon = options.suffixIcon;
  o.onChanged = options.onChanged;
  o.autofocus = options.autofocus;
  // a CNPJ or either: CPF or CNPJ by what is typed, letters a CNPJ's; a CPF: digits only
  switch (options.type) {
    case AppDocumentType::cep:
      o.formatters = {std::make_shared<CepInputFormatter>()};
      break;
    case AppDocumentType::phone:
      o.formatters = {std::make_shared<PhoneInputFormatter>()};
      break;
    case AppDocumentType::cpf:
      // a person's document: digits only, a whole numeric CNPJ still masked as one
      o.formatters = {std::make_shared<CpfCnpjInputFormatter>(false)};
      break;
    default:
      o.formatters = {std::make_shared<CpfCnpjInputFormatter>()};
  }
  auto* f = new AppTextField(std::move(o), parent);
  f->input()->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoAutoUppercase);
  return f;
}

}  // namespace AppDocumentField
