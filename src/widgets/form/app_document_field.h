#pragma once

#include <QString>

#include <functional>

class AppTextField;
class QWidget;

enum class AppDocumentType { cpf, cnpj, cpfCnpj, cep, phone };

// A text field for a Brazilian document or contact number: the type picks the icon, the
// placeholder and the input mask; the value belongs to the caller.
namespace AppDocumentField {

struct Options {
  AppDocumentType type = AppDocumentType::cpfCnpj;
  QString label;
  QString hint;  // empty: the type's placeholder
  QString initialValue;
  QString suffixIcon;
  std::function<void(const QString&)> onChanged;
  bool autofocus = false;
};

AppTextField* create(const Options& options, QWidget* parent = nullptr);
QString placeholder(AppDocumentType type);
QString icon(AppDocumentType type);

}  // namespace AppDocumentField
