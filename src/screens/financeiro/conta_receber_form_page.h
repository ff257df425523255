#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/cliente_model.h"
#include "models/conta_receber_model.h"
#include "screens/financeiro/titulos_tela_comum.h"

class AppCurrencyField;
class AppDropdown;
class AppFormFooter;
class AppSwitch;
class AppTextArea;
class AppTextField;
class QVBoxLayout;

// The full-page form of one receivable, new or edited: description, customer (F2 picker),
// amounts and dates, the planned payment method and, for a new title, the online charge
// issued right after saving.
class ContaReceberFormPage : public QWidget {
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

  AppTextField* campoDescricao() const { return descricao_; }
  AppTextField* campoDocumento() const { return documento_; }
  AppCurrencyField* campoValor() const { return valor_; }
  QDateTime vencimento() const { return vencimento_; }
  QString formaPagamento() const { return forma_; }
  bool emitirCobrancaOnline() const { return emitir_; }
  void escolherForma(const QString& forma);
  void setEmitirCobrancaOnline(bool v);
  void escolherCliente(const ClienteModel& c);
  void removerCliente();
  QString nomeCliente() const;
  void abrirSelecaoCliente();

  bool salvar();
  void excluir();
  ContaReceberModel montar() const;

 private:
  void construirCliente();
  void construirPainelCobranca();

  std::optional<ContaReceberModel> conta_;
  TitulosTelaDeps deps_;
  std::function<void()> onFechar_;
  QDateTime emissao_;
  QDateTime vencimento_;
  std::optional<ClienteModel> cliente_;
  std::optional<QString> clienteId_;
  QString clienteNome_;
  QString forma_ = QStringLiteral("Boleto Bancário");
  bool emitir_ = false;
  std::optional<QString> planoContaId_;
  std::optional<QString> localContaId_;
  bool salvando_ = false;
  AppTextField* descricao_ = nullptr;
  AppTextField* documento_ = nullptr;
  AppCurrencyField* valor_ = nullptr;
  AppTextArea* observacao_ = nullptr;
  AppFormFooter* rodape_ = nullptr;
  QVBoxLayout* caixaCliente_ = nullptr;
  QVBoxLayout* caixaCobranca_ = nullptr;
};
