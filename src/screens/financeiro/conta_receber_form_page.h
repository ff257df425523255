#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/cliente_model.h"
#include "models/conta_receber_model.h"
#include "screens/financeiro/titulo_form_page.h"

class QVBoxLayout;

// The full-page form of one receivable, new or edited: the title form with the customer (F2
// picker), the planned payment method and, for a new title, the online charge issued right
// after saving.
class ContaReceberFormPage : public TituloFormPage {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ContaReceberFormPage)

 public:
  ContaReceberFormPage(std::optional<ContaReceberModel> conta, TitulosTelaDeps deps, std::function<void()> onFechar,
                       QWidget* parent = nullptr);

  // (key stored, label shown) of the planned methods, in the order offered.
  static const QList<QPair<QString, QString>>& formasPagamento();
  static bool isFormaCompativelComBoleto(const QString& forma);
  static QString iniciais(const QString& nome);
  static QString detalhesCliente(const std::optional<ClienteModel>& cliente);

  QString formaPagamento() const { return forma_; }
  bool emitirCobrancaOnline() const { return emitir_; }
  void escolherForma(const QString& forma);
  void setEmitirCobrancaOnline(bool v);
  void escolherCliente(const ClienteModel& c);
  void removerCliente();
  QString nomeCliente() const;
  void abrirSelecaoCliente();

  bool salvar() override;
  void excluir() override;
  ContaReceberModel montar() const;

 private:
  void construirCliente();
  void construirPainelCobranca();

  std::optional<ContaReceberModel> conta_;
  std::optional<ClienteModel> cliente_;
  std::optional<QString> clienteId_;
  QString clienteNome_;
  QString forma_ = QStringLiteral("Boleto Bancário");
  bool emitir_ = false;
  QVBoxLayout* caixaCliente_ = nullptr;
  QVBoxLayout* caixaCobranca_ = nullptr;
};
