#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/cliente_model.h"
#include "screens/cadastro_parte/bloco_parte.h"
#include "screens/clientes/clientes_dependencias.h"

class AppCurrencyField;
class AppDropdown;

// Creates and edits one customer: the party block with the person type, the tax indicators,
// the city's IBGE code and the credit limit; a new customer starts in the company's city. The
// default customer opens read-only with a notice.
class ClienteFormPage : public CadastroParteForm {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ClienteFormPage)

 public:
  // What the form holds between rebuilds.
  struct Estado : DadosParte {
    QString nome, rgIe, limite = QStringLiteral("0,00"), ibge, im;
    QString tipoPessoa = QStringLiteral("PF");
    QString indicadorIe = QStringLiteral("9");
  };

  ClienteFormPage(std::optional<ClienteModel> cliente, ClientesDependencias deps, QWidget* parent = nullptr);
  ~ClienteFormPage() override;

  const Estado& estado();
  bool ePadrao() const { return cliente_ && cliente_->isPadrao; }
  AppDropdown* tipoPessoa() const { return tipoPessoa_; }

  // As a choice in "Tipo de Pessoa" would: the labels follow, nothing else changes.
  void setTipoPessoa(const QString& tipo);
  void salvar();
  void excluir();
  void buscarCnpj(const QString& digitos);
  // The record the form would save now.
  ClienteModel montarCliente();

 protected:
  DadosParte& dados() override { return e_; }
  void construir() override;
  void coletar() override;
  void voltar() override;

 private:
  void inativar(const QString& nome);

  std::optional<ClienteModel> cliente_;
  ClientesDependencias deps_;
  Estado e_;
  Estado carregado_;  // as the form showed the stored customer
  AppDropdown* tipoPessoa_ = nullptr;
  AppCurrencyField* limite_ = nullptr;
};
