#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AppTextField;
class InputFormatter;
class QWidget;

enum class AppDocumentType { cpf, cnpj, cpfCnpj, cep, phone };
// Every kind, for what decides over all of them.
inline constexpr AppDocumentType kTiposDeDocumento[] = {AppDocumentType::cpf, AppDocumentType::cnpj,
                                                        AppDocumentType::cpfCnpj, AppDocumentType::cep,
                                                        AppDocumentType::phone};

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
// The input masks of a kind, for every field that asks one (the kit's and a form's own): a CPF
// takes digits only (a whole numeric CNPJ still masked as one); letters are a CNPJ's, where a
// CNPJ or a document of either kind is asked.
std::vector<std::shared_ptr<InputFormatter>> formatters(AppDocumentType type);

}  // namespace AppDocumentField
