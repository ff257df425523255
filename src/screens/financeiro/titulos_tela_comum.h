#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "models/venda_model.h"
#include "services/printing/export_service.h"

class ClienteProvider;
class CobrancaOnline;
class ConfiguracaoProvider;
class DespesaRecorrenteService;
class FinanceiroProvider;
class QWidget;
class UsuarioProvider;
struct ContaPagarModel;

// What the payables, receivables and recurring-billing screens read and call; absent
// entries are the main layout's holders and the process-wide services.
struct TitulosTelaDeps {
  QPointer<FinanceiroProvider> financeiro;
  QPointer<UsuarioProvider> usuarios;  // absent: every right granted (no login, as in tests)
  QPointer<ConfiguracaoProvider> configuracao;
  QPointer<ClienteProvider> clientes;
  CobrancaOnline* cobranca = nullptr;                                           // absent: the billing hub
  DespesaRecorrenteService* despesas = nullptr;                                 // absent: the recurring-expense service
  std::function<void(QWidget* tela, const ExportService::Listagem&)> exportar;  // absent: the export service
  std::function<std::optional<VendaModel>(const QString& vendaId)> carregarVenda;  // absent: the sales repository

  // Fills the holders from the main layout `tela` is shown in (the ones already given stay).
  void resolver(QWidget* tela);
  CobrancaOnline& hub() const;
  DespesaRecorrenteService& servicoDespesas() const;
  // The right check with its refusal popup over `contexto`.
  bool verificar(QWidget* contexto, const QString& acao, const QString& descricao) const;
};

namespace TitulosTela {

inline const QColor kVermelho{0xDC, 0x26, 0x26};
inline const QColor kVerde{0x16, 0xA3, 0x4A};
inline const QColor kCinza{0x64, 0x74, 0x8B};
inline const QColor kCinzaClaro{0x94, 0xA3, 0xB8};
inline const QColor kAmbar{0xD9, 0x77, 0x06};

// The line under an open title's due date: "3d atrasado", "Vence hoje!", "em 4d".
QString linhaDias(int dias);
QColor corDias(int dias, bool vencido);
// The status colour: cancelled, settled, partial overdue, partial, overdue, open.
QColor corStatus(bool cancelado, bool quitado, const QString& display, bool parcial, bool vencido);
// The due date passes the range; the end day counts whole.
bool dentroDasDatas(const QDateTime& vencimento, const std::optional<QDateTime>& inicio,
                    const std::optional<QDateTime>& fim);
// A payable made by goods receipt: its note names an entry or an NF-e import, or its
// document number has a slash.
bool derivadoDeEntrada(const ContaPagarModel& c);
void avisoOrigemProtegida(QWidget* contexto, const QString& mensagem);
void aviso(QWidget* contexto, const QString& titulo, const QString& mensagem);
// The cancellation question with its required reason; `confirmar` gets the trimmed reason.
void perguntarCancelamento(QWidget* contexto, const QString& titulo, const QString& pergunta,
                           const QString& rotuloConfirmar, std::function<void(const QString& motivo)> confirmar);
// Two choices in a row of a form (3 : 2 parts and so on).
QWidget* linha(const QList<QPair<QWidget*, int>>& itens);

}  // namespace TitulosTela
