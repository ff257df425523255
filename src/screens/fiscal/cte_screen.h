#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/widgets/app_dialog.h"
#include "models/cte_model.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_model.h"
#include "screens/lista_documentos/lista_documentos.h"

class AppDataTable;
class AppOverlayDialog;
class AppFilterDropdown;
class AppTextField;
class AppDropdown;
class CteTransmissionService;
class Database;
class ListActionBar;
class OutboxPort;
class QVBoxLayout;
class TransportadorasAtivas;
struct CteResultadoTransmissao;

struct CteScreenDependencias {
  std::shared_ptr<Database> database;                      // none: the process-wide one
  OutboxPort* outbox = nullptr;                            // none: the synchronisation's
  CteTransmissionService* transmissao = nullptr;           // none: the process-wide one
  std::shared_ptr<TransportadorasAtivas> transportadoras;  // none: the register is not available
};

// "CT-e — Conhecimento de Transporte": the freight bills with their figures, search and status
// filter; the new-CT-e dialog that stores a draft; transmission (on a worker), cancellation and
// the DACTE of each row by its stored status.
class CteScreen : public ListaDocumentosTela<CteModel, CteStatus> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CteScreen)

 public:
  using Dependencias = CteScreenDependencias;

  // What the new-CT-e dialog holds, as typed.
  struct Formulario {
    QString serie = QStringLiteral("1");
    QString cfop = QStringLiteral("5353");
    QString natureza = QStringLiteral("PRESTACAO DE SERVICO DE TRANSPORTE");
    QString municipioInicio, ibgeInicio, ufInicio;
    QString municipioFim, ibgeFim, ufFim;
    TomadorTipoCte tomador = TomadorTipoCte::remetente;
    QString remetenteNome, remetenteDocumento;
    QString destinatarioNome, destinatarioDocumento;
    // blank IE: not an ICMS contributor; "ISENTO": a contributor exempt from registration
    QString remetenteIe, remetenteLogradouro, remetenteNumero, remetenteComplemento, remetenteBairro, remetenteCep;
    QString destinatarioIe, destinatarioLogradouro, destinatarioNumero, destinatarioComplemento, destinatarioBairro,
        destinatarioCep;
    QString chaveNfe;
    QString produto;
    QString peso;
    qint64 valorCargaCentavos = 0;
    qint64 valorFreteCentavos = 0;
    QString rntrc;
    QString cstIcms = QStringLiteral("00");
    QString aliquotaIcms, aliquotaIbs, aliquotaCbs;
  };
  // A draft, or the message that stops it.
  using Rascunho = std::variant<CteModel, QString>;
  // What the customer or supplier register holds of a party.
  struct ParticipanteCadastrado {
    QString origem;  // "clientes" or "fornecedores"
    QString nome;
    std::optional<QString> ie, logradouro, numero, complemento, bairro, cep;
  };

  explicit CteScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~CteScreen() override;

  // Brazilian decimals ("1.234,56", "12,5"); a text with a point only is read as written
  // unless it is a thousands grouping ("1.250"). None when it is not a number.
  static std::optional<double> lerDecimal(const QString& texto);
  // The draft of a form for the company, with the number and environment given (the number
  // comes from the model-57 series when stored); the first rule that fails gives its message.
  static Rascunho construirRascunho(const Formulario& f, const EmpresaModel& empresa, qint64 numero,
                                    const QString& ambiente, const QDateTime& agora);

  bool transmitindo() const { return transmitindo_; }
  const std::optional<EmpresaModel>& empresa() const { return empresa_; }

  void transmitir(const CteModel& cte);
  void cancelar(const CteModel& cte);
  void confirmarCancelamento(const CteModel& cte, const QString& justificativa);
  void imprimirDacte(const CteModel& cte);
  // The CT-e's events, each with its procEventoCTe to read and save.
  AppOverlayDialog* abrirXmlEventos(const CteModel& cte);
  void abrirModalNovoCte();
  // Stores the draft of the open dialog's form (the "Salvar Rascunho" button).
  void salvarRascunho(const Formulario& f);
  // The open new-CT-e dialog, and its fields by name ("serie", "remetenteNome", ...).
  AppDialog* dialogoNovo() const { return dialogo_.data(); }
  QWidget* campoNovo(const QString& nome) const;
  Formulario formularioDoDialogo() const;
  // The customer, else the supplier, with this CPF/CNPJ.
  std::optional<ParticipanteCadastrado> participanteDoCadastro(const QString& documento) const;
  // Fills the party's name, IE and address from the register once its document is typed
  // ("remetente" or "destinatario"); what the user typed over is kept.
  void preencherDoCadastro(const QString& papel);

 signals:
  void carregado();
  void transmissaoConcluida(bool sucesso);
  void cancelamentoConcluido(bool sucesso);
  void rascunhoSalvo();

 protected:
  QList<CteModel> ler(const std::optional<QString>& termo, const std::optional<CteStatus>& status) override;
  QVariantMap linha(const CteModel& c) const override;
  QList<SummaryCardItem> cartoes() const override;
  QString valorDoStatus(const CteStatus& s) const override;
  std::optional<CteStatus> statusDoValor(const QString& valor) const override;
  bool ocupada() const override { return carregando_ || transmitindo_; }
  void aposCarga() override { emit carregado(); }

 private:
  void construir();
  void carregarContexto();
  std::shared_ptr<Database> db() const;
  OutboxPort* outbox() const;
  CteTransmissionService& transmissao() const;

  Dependencias deps_;
  std::optional<EmpresaModel> empresa_;
  std::optional<EmpresaCertificadoDigitalModel> certificado_;
  bool transmitindo_ = false;
  QPointer<AppDialog> dialogo_;
  QList<QPair<QString, QPointer<QWidget>>> campos_;
};
