#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/cliente_model.h"
#include "screens/clientes/clientes_dependencias.h"

class AppCurrencyField;
class AppDropdown;
class AppFormFooter;
class AppSwitch;
class AppTextArea;
class AppTextField;
class CidadeEstadoRow;
class QVBoxLayout;

// Creates and edits one customer; the default customer opens read-only with a notice.
// Fills the address from the postal-code service and a company from the CNPJ look-up.
class ClienteFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ClienteFormPage)

 public:
  // What the form holds between rebuilds.
  struct Estado {
    QString nome, doc, rgIe, email, tel, cep, rua, num, comp, bairro, limite = QStringLiteral("0,00"), obs, ibge, im;
    QString tipoPessoa = QStringLiteral("PF");
    QString indicadorIe = QStringLiteral("9");
    QString estadoSigla;  // the store's, for a new customer
    QString cidadeNome;
    std::optional<qint64> municipioId;
    std::optional<qint64> estadoId;
    bool ativo = true;
  };

  ClienteFormPage(std::optional<ClienteModel> cliente, ClientesDependencias deps, QWidget* parent = nullptr);
  ~ClienteFormPage() override;

  const Estado& estado();
  bool ePadrao() const { return cliente_ && cliente_->isPadrao; }
  bool buscandoCep() const { return buscandoCep_; }
  bool buscandoCnpj() const { return buscandoCnpj_; }
  bool salvando() const { return salvando_; }

  // Named fields for tests and shortcuts.
  AppTextField* campo(const QString& nome) const;
  AppDropdown* tipoPessoa() const { return tipoPessoa_; }
  CidadeEstadoRow* cidadeEstado() const { return cidadeEstado_; }
  AppFormFooter* rodape() const { return rodape_; }

  // As a choice in "Tipo de Pessoa" would: the labels follow, nothing else changes.
  void setTipoPessoa(const QString& tipo);
  void salvar();
  void excluir();
  void buscarCep(const QString& digitos);
  void buscarCnpj(const QString& digitos);
  // The record the form would save now.
  ClienteModel montarCliente();

 private:
  void construir();
  void coletar();
  void voltar();
  void inativar(const QString& nome);

  std::optional<ClienteModel> cliente_;
  ClientesDependencias deps_;
  Estado e_;
  bool buscandoCep_ = false;
  bool buscandoCnpj_ = false;
  bool salvando_ = false;
  QVBoxLayout* raiz_ = nullptr;
  QPointer<QWidget> pagina_;
  AppDropdown* tipoPessoa_ = nullptr;
  CidadeEstadoRow* cidadeEstado_ = nullptr;
  AppFormFooter* rodape_ = nullptr;
  AppCurrencyField* limite_ = nullptr;
  AppTextArea* obs_ = nullptr;
  QHash<QString, AppTextField*> campos_;
};
