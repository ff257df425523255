// The payment settings screen's provider cards, card-machine list and recent requests.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "repositories/filial_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "screens/configuracoes/pagamentos/modal_configurar_mercadopago_dialog.h"
#include "screens/configuracoes/pagamentos/modal_configurar_stone_dialog.h"
#include "screens/configuracoes/pagamentos/modal_configurar_tef_dialog.h"
#include "screens/configuracoes/pagamentos/modal_diagnostico_integracao_dialog.h"
#include "screens/configuracoes/pagamentos/widgets/modal_gerenciar_point_dialog.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/stone_payment_service.h"
#include "services/payments/tef/tef_pagamento_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/terminal/terminal_service.h"
#include "widgets/brand/brand_logo.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/page/app_wrap_layout.h"

namespace {

// The object name is the handle that findChild and id selectors use, so changing one can break a
// lookup elsewhere. Wrapping is off by default, and an unwrapped label asks for the full width of
// its text; pass true for long sentences.
QLabel* cpmRotulo(const QString& texto, const char* nome, QWidget* pai, bool quebra = false) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(QLatin1String(nome));
  l->setWordWrap(quebra);
  return l;
}

// The comparison is exact and case-sensitive: "ONLINE" and "ATIVO" count as online, and everything
// else, an empty status included, counts as offline. The status filter and the row's status label
// both go through here, so they agree with each other.
bool cpmOnline(const PagamentoTerminalModel& t) {
  return t.statusConexao == QLatin1String("ONLINE") || t.statusConexao == QLatin1String("ATIVO");
}

// Short names for the badge of a terminal row. A provider without a case of its own falls back to
// the display name shared by the rest of the program.
QString cpmNomeProvedor(PaymentProviderType p) {
  switch (p) {
    case PaymentProviderType::STONE:
      return QStringLiteral("Stone");
    case PaymentProviderType::MERCADO_PAGO:
      return QStringLiteral("Mercado Pago");
    case PaymentProviderType::TEF:
      return QStringLiteral("TEF");
    default:
      return PaymentProviderTypeTexto::nomeExibicao(p);
  }
}

// An empty solution counts as "SITEF", and an unknown one also ends at the last return, so "" and
// "ABC" both read "SiTef / CliSiTef". A new solution needs its branch here and in
// cpmComunicacaoTef, or the card would name one product and describe another's communication.
QString cpmRotuloTef(const QString& solucao) {
  const QString s = solucao.isEmpty() ? QStringLiteral("SITEF") : solucao;
  if (s == QLatin1String("PAYGO")) return QStringLiteral("PayGo Windows");
  if (s == QLatin1String("LINX")) return QStringLiteral("Linx TEF");
  if (s == QLatin1String("TEF_EXPRESS")) return QStringLiteral("TEF Express");
  return QStringLiteral("SiTef / CliSiTef");
}

// Follows the same keys and the same fallback as cpmRotuloTef: the three named solutions exchange
// files in a folder, and anything else is described as the DLL.
QString cpmComunicacaoTef(const QString& solucao) {
  const QString s = solucao.isEmpty() ? QStringLiteral("SITEF") : solucao;
  if (s == QLatin1String("PAYGO")) return QStringLiteral("Arquivos (C:\\PAYGO)");
  if (s == QLatin1String("LINX")) return QStringLiteral("Arquivos (C:\\DTEF)");
  if (s == QLatin1String("TEF_EXPRESS")) return QStringLiteral("Arquivos (C:\\TEF_EXPRESS)");
  return QStringLiteral("DLL CliSiTef 64-bit");
}

// Green is kept for the two states that follow a successful check, and red for a communication
// error. The default orange takes the states without a case, among them aguardandoInstalacao,
// which cardProvedor assumes for an active TEF that has not been tested yet.
QString cpmCorTef(TefIntegrationStatus s) {
  switch (s) {
    case TefIntegrationStatus::desabilitado:
      return QStringLiteral("#616161");
    case TefIntegrationStatus::componenteLocalizado:
      return QStringLiteral("#1565c0");
    case TefIntegrationStatus::comunicacaoValidada:
    case TefIntegrationStatus::prontoParaTransacoes:
      return QStringLiteral("#2e7d32");
    case TefIntegrationStatus::erroComunicacao:
      return QStringLiteral("#c62828");
    default:
      return QStringLiteral("#ef6c00");
  }
}

// Stamps the TEF test, whose result is not read for a finishing time as the logs of the other two
// providers are. The clock is local, like the times converted with toLocalTime elsewhere.
QString cpmAgora() { return DateFormatter::formatDateTime(QDateTime::currentDateTime()); }

// Lays the same children out anew when its width crosses one of the limits; `dispor` gets
// the band (0: below the first limit) and builds the layout for it.
class CpmFaixas : public QWidget {
 public:
  // Nothing is laid out here. The callers hand over a function that reads a shared holder, fill
  // that holder with children afterwards and call montar last; laying out in the constructor would
  // find the holder empty.
  CpmFaixas(QList<int> limites, std::function<void(QWidget*, int)> dispor, QWidget* pai = nullptr)
      : QWidget(pai), limites_(std::move(limites)), dispor_(std::move(dispor)) {}
  int faixa() const { return faixa_; }
  // The band is the number of limits the width has reached. With limits 720 and 1150, a width of
  // 719 gives band 0, 720 gives band 1 and 1150 gives band 2.
  void montar(int largura) {
    int f = 0;
    for (int l : limites_)
      if (largura >= l) ++f;
    // Most resizes stay inside one band and stop here, which spares a new layout for each pixel of
    // a window drag.
    if (f == faixa_) return;
    // Stored before dispor_ runs, so that a resize set off by the new layout finds the band
    // already current and does not start the same work again.
    faixa_ = f;
    // only the layout goes: the children stay as they are
    delete layout();
    // The old layout has to be gone by this point: Qt does not install a second layout on a widget
    // that still has one, and dispor_ creates its layout with this widget as the parent.
    dispor_(this, f);
    // Publishes the band as a dynamic property, readable from outside the class through
    // property("faixa") or a style sheet selector.
    setProperty("faixa", f);
  }

 protected:
  // Corrects the first guess of the callers, who call montar with the screen's width before the
  // widget has its own real width.
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    montar(width());
  }

 private:
  QList<int> limites_;
  std::function<void(QWidget*, int)> dispor_;
  // No width yields -1, so the first montar call lays the children out even when it lands in band
  // 0.
  int faixa_ = -1;
};

// A logo beside a short text, tinted in the provider's colour.
QWidget* cpmSeloProvedor(PaymentProviderType p, const QString& texto, const char* nome, QWidget* pai) {
  // Shared by the terminal rows and the request rows. The caller gives the frame's object name,
  // which also goes into the style rule, so two kinds of badge can be told apart.
  auto* w = new QFrame(pai);
  w->setObjectName(QLatin1String(nome));
  // Anything other than Stone and Mercado Pago gets the neutral grey, which covers TEF and the
  // MANUAL type that secaoLogs uses for unknown providers.
  const QString cor = p == PaymentProviderType::STONE          ? QStringLiteral("#00a868")
                      : p == PaymentProviderType::MERCADO_PAGO ? QStringLiteral("#009ee3")
                                                               : QStringLiteral("#546e7a");
  // The background rule is tied to the object name because QLabel is itself a QFrame: a plain
  // QFrame rule would paint the logo and the text as well.
  w->setStyleSheet(
      QStringLiteral("QFrame#%1{background:%2;border-radius:4px;}QLabel{color:white;}").arg(QLatin1String(nome), cor));
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(4, 2, 8, 2);
  l->setSpacing(4);
  l->addWidget(BrandLogo::payment(p, 16, 30, w));
  auto* t = new QLabel(texto, w);
  // linhaTerminal and secaoLogs look this label up by name right after the call, use the result
  // without a null check and rename it. The text here must therefore stay the same as in those two
  // lookups.
  t->setObjectName(QStringLiteral("seloTexto"));
  l->addWidget(t);
  // Maximum stops the badge from growing past its natural width, so the coloured box stays tight
  // around the text in a wide column.
  w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return w;
}

// A row of the recent requests: the whole row takes the click.
class CpmLinhaClicavel : public QFrame {
 public:
  // The callback is moved in and owned by the row, so whatever it captures lives as long as the
  // row does.
  CpmLinhaClicavel(std::function<void()> aoTocar, QWidget* pai) : QFrame(pai), aoTocar_(std::move(aoTocar)) {
    setCursor(Qt::PointingHandCursor);
    // Asks Qt to repaint the row when the pointer enters or leaves, which the :hover rule set in
    // secaoLogs depends on.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Qt sends the release to the widget that took the press, so the position is checked: pressing
    // on a row and letting go outside it cancels the click. The test of aoTocar_ matters because
    // calling an empty std::function throws.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && aoTocar_) aoTocar_();
  }

 private:
  std::function<void()> aoTocar_;
};

}  // namespace

// Shows at most the last four characters of a longer code. "123456" becomes nine asterisks and
// "3456", "1234" is shown whole, and a missing or blank code gives "Não informado". The number of
// asterisks is fixed, so the text does not tell how long the code is.
QString ConfiguracoesPagamentosScreen::mascararMerchant(const std::optional<QString>& codigo) {
  const QString c = codigo.value_or(QString()).trimmed();
  if (c.isEmpty()) return QStringLiteral("Não informado");
  if (c.size() > 4) return QStringLiteral("*********") + c.right(4);
  return c;
}

// The tests run from the most specific text to the most general, and the first match wins: a 401,
// a successful connection test, the recorded error, the response summary, then a fixed sentence.
// Moving the plain error test up would show the raw 401 text instead of the readable one.
QString ConfiguracoesPagamentosScreen::mensagemLog(const PagamentoIntegracaoLogModel& l) {
  if (l.errorMessage && l.errorMessage->contains(QLatin1String("401")))
    return QStringLiteral("Credencial não autorizada");
  // Only the successful test gets this wording; a failed TESTAR_CONEXAO goes on to the error text
  // below. The provider is compared in upper case, so "stone" and "STONE" read alike.
  if (l.success && l.operacao == QLatin1String("TESTAR_CONEXAO"))
    return l.provider.toUpper() == QLatin1String("STONE") ? QStringLiteral("Conexão validada com sucesso")
                                                          : QStringLiteral("Conta validada com sucesso");
  if (l.errorMessage) return *l.errorMessage;
  if (l.responseSummary) return *l.responseSummary;
  return QStringLiteral("Concluído com sucesso");
}

// Returns a copy, so changing the result leaves e_ untouched until someone assigns it back.
// Without a stored integration it builds a fresh model for the company, which is not saved here;
// its credentials are then what the callers test before they start any work.
PagamentoIntegracaoModel ConfiguracoesPagamentosScreen::integracaoOuNova(PaymentProviderType p) const {
  const std::optional<PagamentoIntegracaoModel>& r = p == PaymentProviderType::STONE          ? e_.stone
                                                     : p == PaymentProviderType::MERCADO_PAGO ? e_.mercadoPago
                                                                                              : e_.tef;
  if (r) return *r;
  return PagamentoIntegracaoModel(e_.empresaId.value_or(QString()), p);
}

// Tells whether a terminal belongs to a cash session, for the session filter. For example, a
// terminal bound to computer "pc1" serves session "cx9" when that session's terminalId is "DEV-A"
// and pc1's deviceId is "dev-a".
bool ConfiguracoesPagamentosScreen::servidaPeloCaixa(const PagamentoTerminalModel& t, const QString& caixaId) const {
  // A terminal bound to nothing serves no session. Freed bindings can be absent or empty text, so
  // both are tested.
  if (!t.caixaPadraoId || t.caixaPadraoId->isEmpty()) return false;
  // older TEF rows name the cash session itself
  if (*t.caixaPadraoId == caixaId) return true;
  // the binding names the computer: the session's own computer is the one on its device
  for (const CaixaModel& c : e_.caixas) {
    // Passes over the other sessions and also a session without a device, since an empty device
    // could otherwise match a computer whose deviceId is empty too.
    if (c.id != caixaId || !c.terminalId || c.terminalId->isEmpty()) continue;
    for (const ComputadorModel& pc : e_.computadores)
      if (pc.id == *t.caixaPadraoId && pc.deviceId && pc.deviceId->compare(*c.terminalId, Qt::CaseInsensitive) == 0)
        return true;
  }
  // Reached when the session is not in the loaded list, has no device, or its device belongs to a
  // different computer.
  return false;
}

// A terminal has to pass the search and the three filters together; the order of the loaded list
// is kept. The result is built anew at each redraw, so no filtered copy has to be kept in step
// with e_.terminais.
QList<PagamentoTerminalModel> ConfiguracoesPagamentosScreen::filtrarTerminais() const {
  const QString busca = e_.busca.trimmed().toLower();
  QList<PagamentoTerminalModel> r;
  for (const PagamentoTerminalModel& t : e_.terminais) {
    if (!busca.isEmpty()) {
      // One matching field is enough, and both sides are in lower case. Serial number and model
      // are optional, so they are tested before being read.
      const bool acha = t.apelido.toLower().contains(busca) || t.terminalIdExterno.toLower().contains(busca) ||
                        (t.serialNumber && t.serialNumber->toLower().contains(busca)) ||
                        (t.modelo && t.modelo->toLower().contains(busca));
      if (!acha) continue;
    }
    if (e_.filtroProvedor != QLatin1String("TODOS") && e_.filtroProvedor != PaymentProviderTypeTexto::nome(t.provider))
      continue;
    if (e_.filtroStatus == QLatin1String("ONLINE") && !cpmOnline(t)) continue;
    if (e_.filtroStatus == QLatin1String("OFFLINE") && cpmOnline(t)) continue;
    // The filter holds the id of a cash session while the terminal names a computer, so the match
    // has to go through servidaPeloCaixa and not a plain comparison.
    if (e_.filtroCaixa != QLatin1String("TODOS") && !servidaPeloCaixa(t, e_.filtroCaixa)) continue;
    r << t;
  }
  return r;
}

// Fetches the provider's terminals in the background, then stores them and reloads the screen from
// the finishing callback. With silencioso true it neither opens the configuration dialog nor shows
// a toast, but the flags, the writes and the reload happen just the same.
void ConfiguracoesPagamentosScreen::sincronizarTerminais(PaymentProviderType p, bool silencioso) {
  const bool stone = p == PaymentProviderType::STONE;
  bool& flag = stone ? e_.sincronizandoStone : e_.sincronizandoMp;
  // Each provider has its own flag, so a second click does nothing while a sync runs, yet Stone
  // and Mercado Pago may sync at the same time.
  if (flag) return;
  const PagamentoIntegracaoModel integracao = integracaoOuNova(p);
  // Stone uses its API key. Mercado Pago prefers the access token and falls back to the public
  // key, so this check is passed when either is filled in. testarConexao applies the same choice,
  // and the two should change together.
  const QString credencial =
      stone ? integracao.stoneApiKey
            : (integracao.mpAccessToken.isEmpty() ? integracao.mpPublicKey : integracao.mpAccessToken);
  // Leaves before the flag is set. Setting it earlier would leave the card on "Sincronizando..."
  // with its button disabled, since no callback would come to clear it.
  if (credencial.trimmed().isEmpty()) {
    if (!silencioso) stone ? abrirModalStone() : abrirModalMercadoPago();
    return;
  }
  flag = true;
  // Redraws at once so that the card shows the busy text and a disabled button while the work
  // runs.
  redesenhar();
  const QString empresa = e_.empresaId.value_or(QString());
  // The context is put together here and captured by value, together with the integration and the
  // company id, so the background function reads no member of the screen.
  PagamentoProvedorContexto ctx;
  ctx.database = db();
  ctx.outbox = deps_.outbox;
  runInBackground<TerminalSyncResult>(
      this,
      [ctx, integracao, empresa, stone] {
        return stone ? StonePaymentService(ctx).sincronizarTerminaisDetalhado(integracao, empresa)
                     : MercadoPagoPaymentService(ctx).sincronizarTerminaisDetalhado(integracao, empresa);
      },
      [this, p, stone, silencioso, integracao, empresa](TerminalSyncResult r, std::exception_ptr erro) {
        // An exception is turned into an ordinary result carrying its text, so the code below has
        // one path for failures and still clears the busy flag.
        if (erro) {
          r = {};
          r.errorMessage = describeException(erro);
        }
        std::optional<QString> falhaGravar;
        // A successful answer without terminals writes nothing, so an empty list does not touch
        // the stored machines and does not switch the integration on.
        if (r.success && !r.terminals.isEmpty()) {
          // Access and storage failures are kept apart from a failed read. The text is held back
          // in falhaGravar because the flag still has to be cleared and the data reloaded before
          // the user is told.
          try {
            const auto ato =
                GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de pagamento"));
            OutboxPort* fila = deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao();
            PagamentoTerminalRepository(db(), fila).upsertBatch(empresa, p, r.terminals);
            // Receiving terminals also switches on an inactive Mercado Pago integration. The
            // change is made on a copy and reaches e_ only after save has returned, so a throwing
            // save leaves the screen's state as it was. Stone is left as it is.
            if (!stone && !integracao.ativo) {
              PagamentoIntegracaoModel ligada = integracao;
              ligada.ativo = true;
              PagamentoIntegracaoRepository(db(), fila).save(ligada);
              e_.mercadoPago = ligada;
            }
          } catch (const std::exception& ex) {
            falhaGravar = QString::fromUtf8(ex.what());
          }
        }
        (stone ? e_.sincronizandoStone : e_.sincronizandoMp) = false;
        // Time and outcome change only when the log has a finishing time; otherwise the previous
        // values remain. The outcome needs both halves: three terminals read but not stored give
        // false, although r.success is true.
        if (r.log && r.log->finishedAt) {
          (stone ? e_.ultimaSyncStone : e_.ultimaSyncMp) =
              DateFormatter::formatDateTime(r.log->finishedAt->toLocalTime());
          (stone ? e_.syncOkStone : e_.syncOkMp) = r.success && !falhaGravar;
        }
        // The reload may lead to the screen being destroyed. The QPointer turns null in that case,
        // and neither this nor a toast may be touched afterwards.
        const QPointer<ConfiguracoesPagamentosScreen> vivo(this);
        carregarDados();
        if (!vivo || silencioso) return;
        const QString nome = stone ? QStringLiteral("Stone") : QStringLiteral("Mercado Pago");
        // Must come before the success test: when only the storing failed, r.success is still true
        // and the success toast would be shown.
        if (falhaGravar)
          AppToast::error(this, QStringLiteral("As maquininhas foram lidas, mas não puderam ser gravadas."),
                          *falhaGravar);
        else if (r.success)
          AppToast::success(this, QString::number(r.terminals.size()) + QStringLiteral(" maquininhas ") + nome +
                                      QStringLiteral(" sincronizadas com sucesso!"));
        else
          AppToast::error(this, PagamentoErroHelper::formatarErroSincronizacao(r.httpStatus, nome, r.errorMessage));
      });
}

// Binds the machine to one computer, or frees it when computadorId is absent. The binding is
// recorded on both sides, in the computer's maquininhaId and in the terminal's default, so both
// are written together, and the screen follows only after they are stored.
void ConfiguracoesPagamentosScreen::vincularTerminalAoPdv(const PagamentoTerminalModel& t,
                                                          const std::optional<QString>& computadorId) {
  std::optional<ComputadorModel> alvo;
  // every store's computers: one of another store may hold the machine
  QList<ComputadorModel> todos;
  try {
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de pagamento"));
    todos = FilialRepository(db()).listarTodosComputadores();
    // One transaction holds the release of the old holders, the new binding and the terminal's own
    // default, because these rows describe the same fact and should not disagree. An exception
    // inside goes to the catch below, which leaves before any state in memory is changed.
    db()->transaction([&](DatabaseTransaction& tx) {
      for (const ComputadorModel& c : todos) {
        // Frees each holder except the chosen computer. If machine "m1" is on computers A and B
        // and B is chosen, A is cleared and B is skipped; with no computer chosen, both are
        // cleared. A computer without a machine differs from t.id and is skipped as well.
        if (c.maquininhaId != t.id || (computadorId && c.id == *computadorId)) continue;
        ComputadorModel livre = c;
        // A freed computer holds empty text and not an absent value, which is why linhaTerminal
        // tests maquininhaId for both.
        livre.maquininhaId = QString();
        FilialRepository::atualizarComputador(tx, livre);
      }
      if (computadorId) {
        for (const ComputadorModel& c : todos) {
          if (c.id != *computadorId) continue;
          // The new machine replaces whatever this computer had before, and the integration id is
          // set with it so that the pair belongs together.
          ComputadorModel preso = c;
          preso.maquininhaId = t.id;
          preso.pagamentoIntegracaoId = t.integrationId;
          FilialRepository::atualizarComputador(tx, preso);
          // Remembered for the name in the final message. It stays empty when the id matches no
          // listed computer.
          alvo = preso;
        }
      }
      // Runs for binding and for freeing alike: an absent computadorId is passed on as it is, so
      // the terminal's side changes in the same transaction as the computers.
      PagamentoTerminalRepository::setCaixaPadrao(tx, deps_.outbox ? *deps_.outbox : SyncOutboxPort::padrao(), t.id,
                                                  computadorId, t.provider);
    });
  } catch (const std::exception& ex) {
    AppToast::error(this, QStringLiteral("Erro ao vincular maquininha: ") + QString::fromUtf8(ex.what()));
    return;
  }
  // this installation's computer follows at once
  TerminalService& ts = TerminalService::instance();
  // TerminalService keeps its own copy of the current computer, which the database writes above do
  // not change. The copy is edited and set again, and only after the transaction has gone through.
  if (const auto atual = ts.computadorAtual()) {
    // When this computer is the chosen one, it takes the new machine id. The second branch handles
    // freeing, and only if the machine was this computer's own.
    if (computadorId && atual->id == *computadorId) {
      ComputadorModel c = *atual;
      c.maquininhaId = t.id;
      ts.setComputadorAtual(c);
    } else if (!computadorId && atual->maquininhaId == t.id) {
      ComputadorModel c = *atual;
      c.maquininhaId = QString();
      ts.setComputadorAtual(c);
    }
  }
  const QPointer<ConfiguracoesPagamentosScreen> vivo(this);
  carregarDados();
  if (!vivo) return;
  // Freeing has its own message and ends here, since there is no target computer to name.
  if (!computadorId) {
    AppToast::info(this, QStringLiteral("Maquininha \"%1\" desvinculada e liberada.").arg(t.apelido));
    return;
  }
  // The fallback covers a chosen id that was not found among the listed computers.
  const QString nome = alvo ? alvo->nome : QStringLiteral("PDV");
  AppToast::success(this,
                    QStringLiteral("Maquininha \"%1\" vinculada ao terminal \"%2\" com sucesso!").arg(t.apelido, nome));
}

// A failure of either kind returns before the reload, so the list is read again only after a
// removal that went through.
void ConfiguracoesPagamentosScreen::removerTerminal(const QString& id) {
  try {
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de pagamento"));
    PagamentoTerminalRepository(db(), deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao()).remove(id);
  } catch (const AppException& ex) {
    // An AppException carries its own message, which is added to the toast. Any other exception
    // goes to the log with its details, and the user gets the general sentence only.
    AppToast::error(this, QStringLiteral("A maquininha não foi removida: ") + ex.mensagem());
    return;
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Erro ao remover maquininha: %1").arg(QString::fromUtf8(ex.what())));
    AppToast::error(this, QStringLiteral("A maquininha não foi removida."));
    return;
  }
  carregarDados();
}

// Runs one of two tests. TEF is diagnosed by its service, and the outcome goes straight into the
// screen's state; Stone and Mercado Pago return a log entry, after which the data is reloaded.
// Both set a busy flag first and clear it in the callback.
void ConfiguracoesPagamentosScreen::testarConexao(PaymentProviderType p) {
  PagamentoProvedorContexto ctx;
  ctx.database = db();
  ctx.outbox = deps_.outbox;
  if (p == PaymentProviderType::TEF) {
    // The button is disabled during a test, and this check also stops a call that arrives by
    // another way.
    if (e_.testandoTef) return;
    PagamentoIntegracaoModel tef = integracaoOuNova(p);
    // The same default as in cpmRotuloTef, applied to a local copy, so the diagnosis and the toast
    // name a solution even when none is stored. The stored integration does not change.
    if (tef.tefSolucao.isEmpty()) tef.tefSolucao = QStringLiteral("SITEF");
    e_.testandoTef = true;
    redesenhar();
    runInBackground<TefDiagnosticResult>(
        this, [tef] { return TefPagamentoService::instance().diagnosticarConexao(tef); },
        [this, tef](TefDiagnosticResult r, std::exception_ptr erro) {
          // An exception becomes a result with the status erroComunicacao, which cpmCorTef paints
          // red, so the card shows the failed test like any other diagnosis.
          if (erro) {
            r = {};
            r.status = TefIntegrationStatus::erroComunicacao;
            r.mensagem = QStringLiteral("Erro inesperado no diagnóstico: ") + describeException(erro);
          }
          e_.testandoTef = false;
          // The status and the time live in the screen's state, so a redraw is enough here and no
          // reload is made.
          e_.tefStatus = r.status;
          e_.ultimoTesteTef = cpmAgora();
          redesenhar();
          if (r.sucesso)
            AppToast::success(this, QStringLiteral("Conexão com o TEF (") + tef.tefSolucao +
                                        QStringLiteral(") confirmada: ") + r.mensagem);
          else
            AppToast::error(this, QStringLiteral("Falha no teste TEF (") + tef.tefSolucao + QStringLiteral("): ") +
                                      r.mensagem +
                                      (r.recomendacao ? QStringLiteral(" • ") + *r.recomendacao : QString()));
        });
    return;
  }
  const bool stone = p == PaymentProviderType::STONE;
  bool& flag = stone ? e_.testandoStone : e_.testandoMp;
  if (flag) return;
  const PagamentoIntegracaoModel integracao = integracaoOuNova(p);
  const QString credencial =
      stone ? integracao.stoneApiKey
            : (integracao.mpAccessToken.isEmpty() ? integracao.mpPublicKey : integracao.mpAccessToken);
  // A test without a credential opens the provider's dialog instead. The busy flag is not set yet,
  // so there is nothing to undo.
  if (credencial.trimmed().isEmpty()) {
    stone ? abrirModalStone() : abrirModalMercadoPago();
    return;
  }
  flag = true;
  redesenhar();
  runInBackground<std::optional<PagamentoIntegracaoLogModel>>(
      this,
      [ctx, integracao, stone] {
        return stone ? StonePaymentService(ctx).testarConexaoDetalhado(integracao)
                     : MercadoPagoPaymentService(ctx).testarConexaoDetalhado(integracao);
      },
      [this, stone](std::optional<PagamentoIntegracaoLogModel> log, std::exception_ptr) {
        (stone ? e_.testandoStone : e_.testandoMp) = false;
        // An exception leaves no usable log and is not read itself: it counts as a failed
        // connection in the same way as a log without success.
        const bool ok = log && log->success;
        (stone ? e_.conexaoStone : e_.conexaoMp) = ok;
        // The connection state was replaced just above in any case, while the time of the last
        // check changes only if the log has one.
        if (log && log->finishedAt)
          (stone ? e_.ultimoTesteStone : e_.ultimoTesteMp) =
              DateFormatter::formatDateTime(log->finishedAt->toLocalTime());
        // Same precaution as after a sync: once the reload has run, the screen is used only if it
        // still exists.
        const QPointer<ConfiguracoesPagamentosScreen> vivo(this);
        carregarDados();
        if (!vivo) return;
        const QString nome = stone ? QStringLiteral("Stone") : QStringLiteral("Mercado Pago");
        if (ok) {
          AppToast::success(this, stone ? QStringLiteral("Stone: Conexão realizada com sucesso!")
                                        : QStringLiteral("Mercado Pago: Conectado com sucesso!"));
          return;
        }
        // Without a log, the helper gets no HTTP status, no timeout and no message, and builds its
        // text from the provider name alone.
        AppToast::error(this, PagamentoErroHelper::formatarErroConexao(log ? log->httpStatus : std::nullopt, nome,
                                                                       log && log->isTimeout(),
                                                                       log ? log->errorMessage : std::nullopt));
      });
}

// The dialog gets the stored integration, which may be absent, plus the database and outbox to
// work with. Its callback holds a QPointer because it can run after the screen is gone. The
// Mercado Pago and TEF dialogs below follow the same pattern.
void ConfiguracoesPagamentosScreen::abrirModalStone() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  ModalConfigurarStoneDialog::show(this, {e_.stone,
                                          [self](const PagamentoIntegracaoModel&) {
                                            if (self) self->recarregarDepois();
                                          },
                                          db(), deps_.outbox});
}

void ConfiguracoesPagamentosScreen::abrirModalMercadoPago() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  ModalConfigurarMercadoPagoDialog::show(this, {e_.mercadoPago,
                                                [self](const PagamentoIntegracaoModel&) {
                                                  if (self) self->recarregarDepois();
                                                },
                                                db(), deps_.outbox});
}

void ConfiguracoesPagamentosScreen::abrirModalTef() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  ModalConfigurarTefDialog::show(this, {e_.tef,
                                        [self](const PagamentoIntegracaoModel&) {
                                          if (self) self->recarregarDepois();
                                        },
                                        db(), deps_.outbox});
}

// Unlike the configuration dialogs, this one takes a model and not an optional, so
// integracaoOuNova supplies a fresh one when nothing is stored. The terminal is copied into the
// options, which keeps them valid if the list is reloaded meanwhile.
void ConfiguracoesPagamentosScreen::abrirModalGerenciarPoint(const PagamentoTerminalModel& t) {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  ModalGerenciarPointDialog::Opcoes o;
  o.integracao = integracaoOuNova(PaymentProviderType::MERCADO_PAGO);
  o.terminal = t;
  o.aoRecarregar = [self] {
    if (self) self->recarregarDepois();
  };
  o.contexto.database = db();
  o.contexto.outbox = deps_.outbox;
  ModalGerenciarPointDialog::show(this, std::move(o));
}

// Builds the whole bar again at each redraw from the values in e_. Each control writes its value
// back to e_ and asks for a redraw, so the state and not the widgets is what survives.
QWidget* ConfiguracoesPagamentosScreen::barraFiltros() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  // the search field first, then the four controls that wrap when the bar is narrow
  auto partes = std::make_shared<QList<QWidget*>>();
  // From 980 pixels the five controls share one line, with the search field taking the spare
  // width. Below that, the search field has a line of its own. The function reads partes when it
  // runs, so the controls can be added after this point, with the search field first.
  auto* barra = new CpmFaixas({980}, [partes](QWidget* w, int faixa) {
    if (faixa >= 1) {
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      l->setSpacing(10);
      l->addWidget(partes->first(), 1);
      for (QWidget* c : partes->mid(1)) l->addWidget(c);
      return;
    }
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    l->addWidget(partes->first());
    // Created without a parent because addLayout below gives it one; a layout that already has a
    // parent cannot be added to another.
    auto* resto = new AppWrapLayout(nullptr, 10, 10);
    for (QWidget* c : partes->mid(1)) resto->addWidget(c);
    l->addLayout(resto);
  });
  barra->setObjectName(QStringLiteral("configPagamentosFiltros"));
  auto* busca = new QLineEdit(e_.busca, barra);
  busca->setObjectName(QStringLiteral("configPagamentosBusca"));
  busca->setPlaceholderText(QStringLiteral("Pesquisar terminais, ID, serial..."));
  busca->setMinimumWidth(180);
  *partes << busca;
  // textEdited fires for typing only and not for text set by code, so the field that the redraw
  // fills from e_.busca does not set off another redraw.
  QObject::connect(busca, &QLineEdit::textEdited, this, [self](const QString& t) {
    if (!self) return;
    self->e_.busca = t;
    self->redesenhar();
    // the redraw builds a new field: keep typing in it
    for (auto* novo : self->findChildren<QLineEdit*>(QStringLiteral("configPagamentosBusca")))
      if (novo->isVisible()) {
        // The visibility test above matters because a field from the earlier drawing may still be
        // among the children; focus has to go to the one on screen, or typing would stop after
        // each letter.
        novo->setFocus();
        novo->setCursorPosition(novo->text().size());
      }
  });
  // The pointer to member lets one function serve the three filters. It is called only inside this
  // method, so capturing by reference is enough here, while onChanged runs later and therefore
  // copies what it needs.
  auto filtro = [&](const char* nome, const QList<AppDropdownItem>& bruto, const QString& atual,
                    QString ConfiguracoesPagamentosEstado::*campo) {
    // one entry per value, the first kept; an absent value counts as empty text
    QList<AppDropdownItem> itens;
    QStringList vistos;
    for (const AppDropdownItem& i : bruto) {
      const QString v = i.value.isValid() ? i.value.toString() : QString();
      // With two sessions of the same id, the list keeps the first label and drops the second, so
      // that a value stands for exactly one entry.
      if (vistos.contains(v)) continue;
      vistos << v;
      itens << i;
    }
    AppDropdown::Options o;
    o.items = itens;
    o.value = vistos.contains(atual) ? QVariant(atual) : (itens.isEmpty() ? QVariant() : itens.first().value);
    o.onChanged = [self, campo](const QVariant& v) {
      if (!self) return;
      self->e_.*campo = v.isValid() ? v.toString() : QStringLiteral("TODOS");
      self->redesenhar();
    };
    auto* d = new AppDropdown(o, barra);
    d->setObjectName(QLatin1String(nome));
    *partes << d;
  };
  filtro("configPagamentosFiltroProvedor",
         {{QStringLiteral("TODOS"), QStringLiteral("Todos os provedores"), {}},
          {QStringLiteral("STONE"), QStringLiteral("Stone / Ton"), {}},
          {QStringLiteral("MERCADO_PAGO"), QStringLiteral("Mercado Pago"), {}},
          {QStringLiteral("TEF"), QStringLiteral("TEF Multiadquirente"), {}}},
         e_.filtroProvedor, &ConfiguracoesPagamentosEstado::filtroProvedor);
  filtro("configPagamentosFiltroStatus",
         {{QStringLiteral("TODOS"), QStringLiteral("Todos os status"), {}},
          {QStringLiteral("ONLINE"), QStringLiteral("Online / Operacional"), {}},
          {QStringLiteral("OFFLINE"), QStringLiteral("Offline / Sem comunicação"), {}}},
         e_.filtroStatus, &ConfiguracoesPagamentosEstado::filtroStatus);
  QList<AppDropdownItem> caixas{{QStringLiteral("TODOS"), QStringLiteral("Todas as caixas"), {}}};
  // The entry's value is the id of the session, as servidaPeloCaixa expects; the session number is
  // only for the label, and a session without one is shown as "Caixa Principal".
  for (const CaixaModel& c : e_.caixas)
    caixas << AppDropdownItem{c.id,
                              c.numeroSessao && !c.numeroSessao->isEmpty()
                                  ? QStringLiteral("Caixa Sessão ") + *c.numeroSessao
                                  : QStringLiteral("Caixa Principal"),
                              {}};
  filtro("configPagamentosFiltroCaixa", caixas, e_.filtroCaixa, &ConfiguracoesPagamentosEstado::filtroCaixa);
  auto* atualizar = AppButton::secondary(
      QStringLiteral("Atualizar lista"),
      [self] {
        if (self) self->carregarDados();
      },
      barra);
  atualizar->setObjectName(QStringLiteral("configPagamentosAtualizarLista"));
  *partes << atualizar;
  // Has to follow the last control added to partes. The bar has no width of its own yet, so the
  // screen's width picks the first band, and the resize event settles it later.
  barra->montar(width());
  return barra;
}

// The returned widget has no parent, so the caller has to place it. The cards are created without
// a parent as well and are adopted by this section through the layout.
QWidget* ConfiguracoesPagamentosScreen::secaoProvedores() {
  auto* s = new QWidget();
  auto* l = new QVBoxLayout(s);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(cpmRotulo(QStringLiteral("MAQUININHAS & TEF (PRESENCIAL NO PDV)"), "configPagamentosTitulo", s));
  l->addWidget(
      cpmRotulo(QStringLiteral("Configurações de maquininhas físicas (Smart POS, Bluetooth) e TEF para checkout "
                               "rápido no PDV."),
                "configPagamentosTexto", s, true));
  l->addWidget(cardProvedor(PaymentProviderType::STONE));
  l->addWidget(cardProvedor(PaymentProviderType::MERCADO_PAGO));
  l->addWidget(cardProvedor(PaymentProviderType::TEF));
  return s;
}

// Works in two steps: first it creates the logo, texts, columns and buttons and collects them in
// partes, then montar arranges them for the width. All values come from e_, so a change becomes
// visible through a redraw and not by editing an existing card.
QWidget* ConfiguracoesPagamentosScreen::cardProvedor(PaymentProviderType p) {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto* card = new QFrame();
  card->setObjectName(QStringLiteral("configPagamentosProvedor_") + PaymentProviderTypeTexto::nome(p));
  card->setFrameShape(QFrame::StyledPanel);
  auto* moldura = new QVBoxLayout(card);
  // logo, name block, columns, actions and divider: laid out by the card's inner width
  struct Partes {
    QWidget* logo = nullptr;
    QWidget* cabecalho = nullptr;
    QList<QWidget*> colunas;
    QList<QWidget*> acoes;
    QFrame* divisor = nullptr;
  };
  // Shared because the arranging function runs again at later band changes, long after this method
  // has returned. The pointers in it are children of interno, which also owns the function, so
  // they last as long as they can be used.
  auto partes = std::make_shared<Partes>();
  auto* interno = new CpmFaixas(
      {720, 1150},
      [partes](QWidget* w, int faixa) {
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        auto* topo = new QHBoxLayout();
        topo->setSpacing(12);
        topo->addWidget(partes->logo, 0, Qt::AlignTop);
        // From 1150 pixels the logo, name, columns and actions fit on one line and the divider has
        // no place. The two narrower bands share the code further down.
        if (faixa == 2) {
          topo->addWidget(partes->cabecalho);
          topo->addSpacing(8);
          for (QWidget* c : partes->colunas) {
            topo->addWidget(c);
            // The layout already leaves 12 pixels between widgets, so the extra 20 - 12 = 8 makes
            // the gap between columns 20.
            topo->addSpacing(20 - topo->spacing());
          }
          topo->addStretch(1);
          auto* acoes = new QHBoxLayout();
          acoes->setSpacing(8);
          for (QWidget* a : partes->acoes) acoes->addWidget(a);
          topo->addLayout(acoes);
          v->addLayout(topo);
          // The divider is in no layout in this band but is still a child of the widget, so it
          // would be drawn at its old place if it were not hidden.
          partes->divisor->hide();
          return;
        }
        auto* acoes = new AppWrapLayout(nullptr, 8, 8);
        // In band 1 the buttons sit on the name's line and are pushed to the right edge; in band 0
        // they have their own line and start at the left.
        acoes->setRightAligned(faixa == 1);
        for (QWidget* a : partes->acoes) acoes->addWidget(a);
        topo->addWidget(partes->cabecalho, 1);
        if (faixa == 1) {
          topo->addLayout(acoes, 1);
          v->addLayout(topo);
        } else {
          v->addLayout(topo);
          v->addLayout(acoes);
        }
        // The children keep their state between layouts, so a divider hidden in the widest band
        // has to be shown again here.
        partes->divisor->show();
        v->addWidget(partes->divisor);
        auto* colunas = new AppWrapLayout(nullptr, 28, 12);
        for (QWidget* c : partes->colunas) colunas->addWidget(c);
        v->addLayout(colunas);
      },
      card);
  interno->setObjectName(QStringLiteral("provedorConteudo"));
  moldura->addWidget(interno);
  partes->logo = BrandLogo::payment(p, 40, 72, interno);
  partes->logo->setObjectName(QStringLiteral("provedorLogo"));
  partes->divisor = new QFrame(interno);
  partes->divisor->setObjectName(QStringLiteral("provedorDivisor"));
  partes->divisor->setFrameShape(QFrame::HLine);
  partes->divisor->setStyleSheet(QStringLiteral("color:#e2e8f0;"));
  partes->cabecalho = new QWidget(interno);
  auto* cab = new QVBoxLayout(partes->cabecalho);
  cab->setContentsMargins(0, 0, 0, 0);
  QString nome, subtitulo;
  bool ativo = false, testando = false;
  QList<std::tuple<QString, QString, QString>> colunas;  // label, value, footer
  // a state only once a test or a sync earned it
  const auto conexao = [](const std::optional<bool>& c) {
    // An absent value means that no test has been made, which is different from a failed one; the
    // bullet appears only after a result.
    if (!c) return QStringLiteral("Não testado");
    return *c ? QStringLiteral("● Conectado") : QStringLiteral("● Desconectado");
  };
  const auto sincronia = [](const std::optional<bool>& ok) {
    if (!ok) return QStringLiteral("Nunca sincronizado");
    return *ok ? QStringLiteral("● Concluída") : QStringLiteral("● Falhou");
  };
  if (p == PaymentProviderType::STONE) {
    nome = QStringLiteral("Stone");
    // Only an integration marked exactly "SANDBOX" is shown as such; a missing integration reads
    // as production.
    subtitulo = e_.stone && e_.stone->ambiente == QLatin1String("SANDBOX") ? QStringLiteral("Ambiente: Sandbox")
                                                                           : QStringLiteral("Ambiente: Produção");
    ativo = e_.stoneAtivo;
    testando = e_.testandoStone;
    colunas << std::make_tuple(QStringLiteral("Merchant Code"),
                               mascararMerchant(e_.stone ? e_.stone->merchantCode : std::nullopt), QString())
            << std::make_tuple(QStringLiteral("ServiceRefererName"),
                               e_.stone ? e_.stone->serviceRefererName : QStringLiteral("BALCORA"), QString())
            << std::make_tuple(QStringLiteral("Última verificação"),
                               e_.ultimoTesteStone.value_or(QStringLiteral("Nunca testado")), conexao(e_.conexaoStone))
            << std::make_tuple(QStringLiteral("Última sincronização"),
                               e_.ultimaSyncStone.value_or(QStringLiteral("Nunca sincronizado")),
                               e_.ultimaSyncStone ? sincronia(e_.syncOkStone) : QString());
  } else if (p == PaymentProviderType::MERCADO_PAGO) {
    nome = QStringLiteral("Mercado Pago");
    subtitulo = QStringLiteral("Ambiente: Produção");
    ativo = e_.mercadoPagoAtivo;
    testando = e_.testandoMp;
    // A missing integration, an absent field and empty text all end as empty text here, so one
    // test per value below decides on the replacement wording.
    const QString conta = e_.mercadoPago ? e_.mercadoPago->mpContaNome.value_or(QString()) : QString();
    const QString loja = e_.mercadoPago ? e_.mercadoPago->mpStoreId.value_or(QString()) : QString();
    colunas << std::make_tuple(QStringLiteral("Conta / Estabelecimento"),
                               conta.isEmpty() ? QStringLiteral("Conta não identificada") : conta, QString())
            << std::make_tuple(QStringLiteral("Store ID"), loja.isEmpty() ? QStringLiteral("Não informado") : loja,
                               QString())
            << std::make_tuple(QStringLiteral("Última verificação"),
                               e_.ultimoTesteMp.value_or(QStringLiteral("Nunca testado")), conexao(e_.conexaoMp))
            << std::make_tuple(QStringLiteral("Última sincronização"),
                               e_.ultimaSyncMp.value_or(QStringLiteral("Nunca sincronizado")),
                               e_.ultimaSyncMp ? sincronia(e_.syncOkMp) : QString());
  } else {
    nome = QStringLiteral("TEF Multiadquirente");
    const QString solucao = e_.tef ? e_.tef->tefSolucao : QString();
    subtitulo =
        QStringLiteral("Solução: ") + cpmRotuloTef(solucao) +
        QStringLiteral(" • Multiadquirente (Cielo, Rede, Getnet, PagBank, SafraPay, Sicredi, Stone e Vouchers)");
    ativo = e_.tefAtivo;
    testando = e_.testandoTef;
    // The last test result counts if there is one. Before any test, an active integration is shown
    // as waiting for installation, and an inactive or missing one as disabled. The footer colour
    // further down repeats this choice and has to match it.
    const TefIntegrationStatus st = e_.tefStatus.value_or(
        e_.tef && e_.tef->ativo ? TefIntegrationStatus::aguardandoInstalacao : TefIntegrationStatus::desabilitado);
    colunas << std::make_tuple(QStringLiteral("Terminal / Caixa"),
                               e_.tef ? e_.tef->tefNumeroTerminal : QStringLiteral("SE000001"), QString())
            << std::make_tuple(QStringLiteral("Comunicação"), cpmComunicacaoTef(solucao), QString())
            << std::make_tuple(QStringLiteral("Situação TEF"),
                               e_.ultimoTesteTef.value_or(QStringLiteral("Aguardando verificação")),
                               TefIntegrationStatusTexto::rotulo(st));
  }
  cab->addWidget(cpmRotulo(nome, "provedorNome", partes->cabecalho));
  auto* sub = cpmRotulo(subtitulo, "provedorSubtitulo", partes->cabecalho, true);
  sub->setMinimumWidth(160);
  cab->addWidget(sub);
  // each column's widest value, cut with an ellipsis beyond it
  const QList<int> larguras =
      p == PaymentProviderType::TEF ? QList<int>{130, 160, 140} : QList<int>{140, 140, 135, 135};
  int indiceColuna = 0;
  for (const auto& [rotulo, valor, rodape] : colunas) {
    // TEF has three columns and the other providers have four, each with its own width. A column
    // added without a width gets 150 instead of reading past the list.
    const int largura = larguras.value(indiceColuna++, 150);
    auto* col = new QWidget(interno);
    col->setObjectName(QStringLiteral("provedorColuna"));
    auto* c = new QVBoxLayout(col);
    c->setContentsMargins(0, 0, 0, 0);
    c->addWidget(cpmRotulo(rotulo, "provedorColunaTitulo", col));
    auto* v = cpmRotulo(valor, "provedorColunaValor", col);
    // Set from the full value before the text is shortened, so the cut part can still be read.
    v->setToolTip(valor);
    v->setMaximumWidth(largura);
    // The text is shortened to the same number of pixels as the maximum width, so the ellipsis is
    // visible and the label does not simply clip the end.
    v->setText(v->fontMetrics().elidedText(valor, Qt::ElideRight, largura));
    c->addWidget(v);
    if (!rodape.isEmpty()) {
      auto* r = cpmRotulo(rodape, "provedorColunaRodape", col);
      // The failure words come first because "● Desconectado" also begins with the bullet and
      // would turn green otherwise. "● Concluída" then gives green, and "Não testado", without a
      // bullet, gives grey.
      QString cor = rodape.contains(QLatin1String("Desconectado")) || rodape.contains(QLatin1String("Falhou"))
                        ? QStringLiteral("#c62828")
                    : rodape.startsWith(QLatin1String("●")) ? QStringLiteral("#2e7d32")
                                                            : QStringLiteral("#64748b");
      // The TEF footer is a status label, so its colour is taken from the status itself and not
      // from the wording.
      if (p == PaymentProviderType::TEF)
        cor = cpmCorTef(e_.tefStatus.value_or(e_.tef && e_.tef->ativo ? TefIntegrationStatus::aguardandoInstalacao
                                                                      : TefIntegrationStatus::desabilitado));
      r->setStyleSheet(QStringLiteral("color:%1;").arg(cor));
      c->addWidget(r);
    }
    partes->colunas << col;
  }
  // The handler writes the new value to the flag in e_ and redraws. The card reads its state from
  // these flags and not from the ativo field of the integration.
  auto* sw = new AppSwitch(
      ativo,
      [self, p](bool v) {
        if (!self) return;
        (p == PaymentProviderType::STONE          ? self->e_.stoneAtivo
         : p == PaymentProviderType::MERCADO_PAGO ? self->e_.mercadoPagoAtivo
                                                  : self->e_.tefAtivo) = v;
        self->redesenhar();
      },
      {}, QStringLiteral("Ativo"), QStringLiteral("Desativado"), interno);
  sw->setObjectName(QStringLiteral("provedorSwitch"));
  partes->acoes << sw;
  auto* testar = AppButton::secondary(
      testando ? QStringLiteral("Testando...") : QStringLiteral("Testar conexão"),
      [self, p] {
        if (self) self->testarConexao(p);
      },
      interno);
  testar->setObjectName(QStringLiteral("provedorTestar"));
  // Goes with the early return in testarConexao: while the busy flag is set, the button shows
  // "Testando..." and takes no clicks.
  testar->setEnabled(!testando);
  partes->acoes << testar;
  // TEF gets a configure button and a log button in place of the sync and options buttons, since
  // sincronizarTerminais deals only with Stone and Mercado Pago.
  if (p == PaymentProviderType::TEF) {
    auto* conf = AppButton::primary(
        QStringLiteral("Configurar"),
        [self] {
          if (self) self->abrirModalTef();
        },
        interno);
    conf->setObjectName(QStringLiteral("provedorConfigurar"));
    partes->acoes << conf;
    auto* logs = AppButton::ghost(
        QStringLiteral("receipt_long"), QString(),
        [self] {
          if (self) self->abrirModalTodosLogs();
        },
        interno);
    logs->setToolTip(QStringLiteral("Ver Logs TEF"));
    logs->setObjectName(QStringLiteral("provedorVerLogsTef"));
    partes->acoes << logs;
    // Needed on this early return as well as at the end: before the first montar call the parts
    // have no layout. It comes after the last action because the arranging function reads the list
    // as it is at that moment.
    interno->montar(width());
    return card;
  }
  const bool sincronizando = p == PaymentProviderType::STONE ? e_.sincronizandoStone : e_.sincronizandoMp;
  auto* sync = AppButton::secondary(
      sincronizando ? QStringLiteral("Sincronizando...") : QStringLiteral("Sincronizar terminais"),
      [self, p] {
        if (self) self->sincronizarTerminais(p);
      },
      interno);
  sync->setObjectName(QStringLiteral("provedorSincronizar"));
  sync->setEnabled(!sincronizando);
  partes->acoes << sync;
  auto* mais = AppButton::secondary(
      QStringLiteral("⋮"),
      [self, p] {
        if (!self) return;
        p == PaymentProviderType::STONE ? self->abrirModalStone() : self->abrirModalMercadoPago();
      },
      interno);
  mais->setToolTip(QStringLiteral("Mais opções"));
  mais->setObjectName(QStringLiteral("provedorMaisOpcoes"));
  partes->acoes << mais;
  interno->montar(width());
  return card;
}

QWidget* ConfiguracoesPagamentosScreen::secaoTerminais() {
  auto* s = new QFrame();
  s->setObjectName(QStringLiteral("configPagamentosTerminais"));
  s->setFrameShape(QFrame::StyledPanel);
  // Keeps the nine columns readable by refusing to shrink below 950 pixels.
  s->setMinimumWidth(950);
  auto* l = new QVBoxLayout(s);
  l->addWidget(cpmRotulo(QStringLiteral("TERMINAIS DE PAGAMENTO"), "configPagamentosTitulo", s));
  l->addWidget(
      cpmRotulo(QStringLiteral("Todos os terminais sincronizados em uma única listagem"), "configPagamentosTexto", s));
  auto* cab = new QHBoxLayout();
  // The numbers are stretch factors and have to match those used in linhaTerminal, in the same
  // order: 3, 2, 2, 2, 3, 2, 2, 2, 1. Header and rows are separate layouts, so nothing else keeps
  // the columns aligned.
  const QList<std::pair<QString, int>> colunas{{QStringLiteral("Terminal / Maquininha"), 3},
                                               {QStringLiteral("Provedor"), 2},
                                               {QStringLiteral("ID / Serial"), 2},
                                               {QStringLiteral("Modelo"), 2},
                                               {QStringLiteral("Terminal de Venda (PDV)"), 3},
                                               {QStringLiteral("Loja"), 2},
                                               {QStringLiteral("Status"), 2},
                                               {QStringLiteral("Última comunicação"), 2},
                                               {QStringLiteral("Ações"), 1}};
  for (const auto& [t, peso] : colunas) cab->addWidget(cpmRotulo(t, "terminaisCabecalho", s), peso);
  l->addLayout(cab);
  const QList<PagamentoTerminalModel> lista = filtrarTerminais();
  // The list has already been filtered, so these two lines also appear when terminals exist but
  // none of them passes the search and filters.
  if (lista.isEmpty()) {
    l->addWidget(cpmRotulo(QStringLiteral("Nenhum terminal cadastrado ou sincronizado."), "terminaisVazio", s));
    l->addWidget(cpmRotulo(
        QStringLiteral("Clique em \"Sincronizar terminais\" nos provedores acima para buscar maquininhas reais."),
        "terminaisVazioDica", s));
  }
  for (const PagamentoTerminalModel& t : lista) l->addWidget(linhaTerminal(t));
  return s;
}

// Builds one row from the terminal and its bindings. The handlers keep their own copy of the
// terminal, or of its id, because the loaded list can be replaced while the row is still on
// screen.
QWidget* ConfiguracoesPagamentosScreen::linhaTerminal(const PagamentoTerminalModel& t) {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto* row = new QFrame();
  row->setObjectName(QStringLiteral("terminalLinha_") + t.id);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 4, 0, 4);
  // read over every store: a machine bound to another store's computer is not free
  const QList<VinculoMaquininha> vinculos = e_.vinculos.value(t.id);
  // Points into the local list above and is valid only inside this method, so no handler may
  // capture it. The first binding decides the dropdown's choice, while the label names all of
  // them.
  const VinculoMaquininha* dono = vinculos.isEmpty() ? nullptr : &vinculos.first();
  QStringList computadores, lojas;
  // With "Caixa 1" on this computer and "Caixa 2", both in store "Centro", the label lists "Caixa
  // 1 (este computador), Caixa 2" and the store column shows "Centro" once.
  for (const VinculoMaquininha& v : vinculos) {
    computadores << v.computador + (v.desteComputador ? QStringLiteral(" (este computador)") : QString());
    if (!v.loja.isEmpty() && !lojas.contains(v.loja)) lojas << v.loja;
  }
  auto* c1 = new QVBoxLayout();
  c1->addWidget(cpmRotulo(t.apelido, "terminalApelido", row));
  auto* vinc = cpmRotulo(dono ? QStringLiteral("Vinculada a ") + computadores.join(QStringLiteral(", "))
                              : QStringLiteral("Livre / Disponível"),
                         "terminalVinculo", row);
  vinc->setToolTip(vinc->text());
  if (dono) vinc->setStyleSheet(QStringLiteral("color:#2e7d32;"));
  c1->addWidget(vinc);
  l->addLayout(c1, 3);
  auto* prov = cpmSeloProvedor(t.provider, cpmNomeProvedor(t.provider), "terminalProvedorSelo", row);
  // Gives the shared badge label the name used for terminal rows. The lookup relies on
  // cpmSeloProvedor having named it "seloTexto".
  prov->findChild<QLabel*>(QStringLiteral("seloTexto"))->setObjectName(QStringLiteral("terminalProvedor"));
  l->addWidget(prov, 2, Qt::AlignLeft | Qt::AlignVCenter);
  auto* c3 = new QVBoxLayout();
  c3->addWidget(cpmRotulo(t.terminalIdExterno, "terminalIdExterno", row));
  // A terminal without a serial number shows a text made from its external id: "123" gives
  // "SN-TML123".
  c3->addWidget(cpmRotulo(
      t.serialNumber && !t.serialNumber->isEmpty() ? *t.serialNumber : QStringLiteral("SN-TML") + t.terminalIdExterno,
      "terminalSerial", row));
  l->addLayout(c3, 2);
  QString modelo = t.modelo.value_or(QString());
  if (modelo.isEmpty())
    modelo = t.provider == PaymentProviderType::STONE          ? QStringLiteral("S920")
             : t.provider == PaymentProviderType::MERCADO_PAGO ? QStringLiteral("Point Smart")
                                                               : QStringLiteral("TEF");
  l->addWidget(cpmRotulo(modelo, "terminalModelo", row), 2);
  AppDropdown::Options o;
  o.hint = QStringLiteral("Não vinculado");
  // The invalid value marks the free entry: onChanged turns it into an absent computer, and
  // vincularTerminalAoPdv then frees the machine.
  o.items << AppDropdownItem{QVariant(), QStringLiteral("Nenhum (Livre)"), {}};
  bool donoNaLista = false;
  for (const ComputadorModel& c : e_.computadores) {
    // Marks a computer that already holds a different machine. It can still be chosen, and its
    // machine is then replaced by this one.
    const bool outro = c.maquininhaId && !c.maquininhaId->isEmpty() && *c.maquininhaId != t.id;
    o.items << AppDropdownItem{c.id, c.nome + (outro ? QStringLiteral(" (em outro)") : QString()), {}};
    // Remembers whether the holder is among the loaded computers, so that the entry added below
    // does not list it twice.
    donoNaLista |= dono && c.id == dono->computadorId;
  }
  // a computer of another store than the one shown: the choice still says where it is
  if (dono && !donoNaLista)
    o.items << AppDropdownItem{dono->computadorId,
                               dono->loja.isEmpty()
                                   ? dono->computador
                                   : dono->computador + QStringLiteral(" (") + dono->loja + QStringLiteral(")"),
                               {}};
  // With no holder, the invalid value selects the same choice as the free entry.
  o.value = dono ? QVariant(dono->computadorId) : QVariant();
  o.onChanged = [self, t](const QVariant& v) {
    if (!self) return;
    // deferred: the binding reloads and rebuilds this very control
    const std::optional<QString> alvo = v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    // The target was worked out before queuing, so the call does not depend on the dropdown any
    // more. The screen is checked again when the call runs, because it may be destroyed in
    // between.
    QMetaObject::invokeMethod(
        self,
        [self, t, alvo] {
          if (self) self->vincularTerminalAoPdv(t, alvo);
        },
        Qt::QueuedConnection);
  };
  auto* pdv = new AppDropdown(o, row);
  pdv->setObjectName(QStringLiteral("terminalPdv"));
  if (dono) pdv->setStyleSheet(QStringLiteral("QComboBox{border:1px solid #2e7d32;}"));
  l->addWidget(pdv, 3);
  auto* loja = cpmRotulo(lojas.isEmpty() ? QStringLiteral("—") : lojas.join(QStringLiteral(", ")), "terminalLoja", row);
  loja->setToolTip(loja->text());
  l->addWidget(loja, 2);
  auto* c6 = new QVBoxLayout();
  const bool online = cpmOnline(t);
  auto* st = cpmRotulo(online ? QStringLiteral("● Online") : QStringLiteral("● Offline"), "terminalStatus", row);
  st->setStyleSheet(online ? QStringLiteral("color:#2e7d32;") : QStringLiteral("color:#9e9e9e;"));
  c6->addWidget(st);
  QString uso;
  if (t.provider == PaymentProviderType::MERCADO_PAGO) {
    // For Mercado Pago the line describes the operating mode and not the connection. "standalone"
    // gives "Uso independente", and a missing mode falls through to "Integrada ao PDV".
    const QString modo = t.operatingMode.value_or(QString()).toUpper();
    uso = modo == QLatin1String("STANDALONE")  ? QStringLiteral("Uso independente")
          : modo == QLatin1String("UNDEFINED") ? QStringLiteral("Modo indefinido")
                                               : QStringLiteral("Integrada ao PDV");
  } else {
    uso = online ? QStringLiteral("Operacional") : QStringLiteral("Sem comunicação");
  }
  c6->addWidget(cpmRotulo(uso, "terminalUso", row));
  l->addLayout(c6, 2);
  auto* c7 = new QVBoxLayout();
  c7->addWidget(cpmRotulo(t.ultimaVerificacao ? DateFormatter::formatDateTime(t.ultimaVerificacao->toLocalTime())
                                              : QStringLiteral("Sem registro"),
                          "terminalUltimaComunicacao", row));
  c7->addWidget(cpmRotulo(QStringLiteral("Sincronização"), "terminalLegenda", row));
  l->addLayout(c7, 2);
  auto* acoes = new QVBoxLayout();
  if (t.provider == PaymentProviderType::MERCADO_PAGO) {
    auto* b = AppButton::ghost(
        QString(), QStringLiteral("Gerenciar modo Point"),
        [self, t] {
          if (self) self->abrirModalGerenciarPoint(t);
        },
        row);
    b->setObjectName(QStringLiteral("terminalGerenciarPoint"));
    acoes->addWidget(b);
  }
  // Offered only for a bound machine. It calls the same method as the dropdown's free entry, with
  // no computer.
  if (dono) {
    auto* b = AppButton::ghost(
        QString(), QStringLiteral("Desvincular do PDV"),
        [self, t] {
          if (self) self->vincularTerminalAoPdv(t, std::nullopt);
        },
        row);
    b->setObjectName(QStringLiteral("terminalDesvincular"));
    acoes->addWidget(b);
  }
  // Captures only the id, which is all that the removal needs.
  auto* rm = AppButton::ghost(
      QString(), QStringLiteral("Remover maquininha"),
      [self, id = t.id] {
        if (self) self->removerTerminal(id);
      },
      row);
  rm->setObjectName(QStringLiteral("terminalRemover"));
  rm->setStyleSheet(QStringLiteral("color:#c62828;"));
  acoes->addWidget(rm);
  l->addLayout(acoes, 1);
  return row;
}

// Shows the given log, or the first loaded one when none is given. With neither, it only tells the
// user and opens no dialog.
void ConfiguracoesPagamentosScreen::abrirModalDiagnostico(const std::optional<PagamentoIntegracaoLogModel>& log) {
  // A copy, so the fallback can fill it without changing the caller's value.
  std::optional<PagamentoIntegracaoLogModel> alvo = log;
  if (!alvo && !e_.logs.isEmpty()) alvo = e_.logs.first();
  if (!alvo) {
    AppToast::info(this, QStringLiteral("Nenhum log de integração registrado ainda."));
    return;
  }
  const auto& integracao = alvo->provider.toUpper().contains(QLatin1String("STONE")) ? e_.stone : e_.mercadoPago;
  ModalDiagnosticoIntegracaoDialog::show(this, *alvo, integracao);
}

// Lists the loaded logs in the order they have in e_.logs. A click on a row opens the diagnosis of
// that log, and the button at the top leads to the complete list.
QWidget* ConfiguracoesPagamentosScreen::secaoLogs() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto* s = new QFrame();
  s->setObjectName(QStringLiteral("configPagamentosLogs"));
  s->setFrameShape(QFrame::StyledPanel);
  auto* l = new QVBoxLayout(s);
  auto* topo = new QHBoxLayout();
  auto* titulos = new QVBoxLayout();
  titulos->addWidget(cpmRotulo(QStringLiteral("ÚLTIMOS LOGS DE INTEGRAÇÃO"), "configPagamentosTitulo", s));
  titulos->addWidget(
      cpmRotulo(QStringLiteral("Histórico das comunicações com Stone e Mercado Pago"), "configPagamentosTexto", s));
  topo->addLayout(titulos, 1);
  auto* todos = AppButton::ghost(
      QString(), QStringLiteral("Ver todos os logs"),
      [self] {
        if (self) self->abrirModalTodosLogs();
      },
      s);
  todos->setObjectName(QStringLiteral("logsVerTodos"));
  topo->addWidget(todos, 0, Qt::AlignTop);
  l->addLayout(topo);
  auto* cab = new QHBoxLayout();
  // These stretch factors have to match those of the row widgets below, in the same order. The
  // arrow at the end of a row has no header and no stretch, so it takes only its own width.
  const QList<std::pair<QString, int>> colunas{{QStringLiteral("Data/Hora"), 2}, {QStringLiteral("Provedor"), 2},
                                               {QStringLiteral("Operação"), 2},  {QStringLiteral("Terminal"), 1},
                                               {QStringLiteral("Status"), 2},    {QStringLiteral("HTTP"), 1},
                                               {QStringLiteral("Duração"), 1},   {QStringLiteral("Mensagem"), 5}};
  for (const auto& [t, peso] : colunas) cab->addWidget(cpmRotulo(t, "logsCabecalho", s), peso);
  l->addLayout(cab);
  if (e_.logs.isEmpty()) l->addWidget(cpmRotulo(QStringLiteral("Nenhum log registrado ainda."), "logsVazio", s));
  for (const PagamentoIntegracaoLogModel& g : e_.logs) {
    // The log is copied into the handler, so the click still opens the right entry if e_.logs has
    // been reloaded since.
    auto* row = new CpmLinhaClicavel(
        [self, g] {
          if (self) self->abrirModalDiagnostico(g);
        },
        s);
    row->setObjectName(QStringLiteral("logLinha"));
    // All rows share one object name because the style rule needs it, so the id in this property
    // is what tells them apart.
    row->setProperty("logId", g.id);
    // Both rules name the row itself: its labels are QFrames too, and a general rule would give
    // each of them a border and a hover colour.
    row->setStyleSheet(
        QStringLiteral("QFrame#logLinha{border-bottom:1px solid #e2e8f0;}"
                       "QFrame#logLinha:hover{background:#f1f5f9;}"));
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 2, 0, 2);
    const QString prov = g.provider.toUpper();
    // The three known operations get readable names, and a new one appears with its raw text until
    // it is added here.
    const QString op = g.operacao == QLatin1String("COBRANCA_POS")            ? QStringLiteral("Cobrança PDV")
                       : g.operacao == QLatin1String("SINCRONIZAR_TERMINAIS") ? QStringLiteral("Sincronizar terminais")
                       : g.operacao == QLatin1String("TESTAR_CONEXAO")        ? QStringLiteral("Testar conexão")
                                                                              : g.operacao;
    auto* st = cpmRotulo(g.success ? QStringLiteral("✓ Sucesso") : QStringLiteral("✗ Erro"), "logStatus", row);
    st->setStyleSheet(g.success ? QStringLiteral("color:#2e7d32;") : QStringLiteral("color:#c62828;"));
    auto* msg = cpmRotulo(mensagemLog(g), "logMensagem", row);
    msg->setToolTip(msg->text());
    // A label without wrapping normally insists on the full width of its text. The minimum of 1
    // lets a long message be cut by the column instead of widening the row, and the tooltip holds
    // all of it.
    msg->setMinimumWidth(1);
    r->addWidget(cpmRotulo(DateFormatter::formatDateTime(g.startedAt.toLocalTime(), true), "logData", row), 2);
    // Works on the upper-case text, so the stored case does not matter. Names beginning with "TEF"
    // share one type, and unknown ones become MANUAL, which gives the grey badge with the
    // provider's text as stored.
    const PaymentProviderType tipo = prov == QLatin1String("STONE")          ? PaymentProviderType::STONE
                                     : prov == QLatin1String("MERCADO_PAGO") ? PaymentProviderType::MERCADO_PAGO
                                     : prov.startsWith(QLatin1String("TEF")) ? PaymentProviderType::TEF
                                                                             : PaymentProviderType::MANUAL;
    auto* selo = cpmSeloProvedor(tipo,
                                 tipo == PaymentProviderType::STONE          ? QStringLiteral("Stone")
                                 : tipo == PaymentProviderType::MERCADO_PAGO ? QStringLiteral("Mercado Pago")
                                                                             : g.provider,
                                 "logProvedorSelo", row);
    selo->findChild<QLabel*>(QStringLiteral("seloTexto"))->setObjectName(QStringLiteral("logProvedor"));
    r->addWidget(selo, 2, Qt::AlignLeft | Qt::AlignVCenter);
    r->addWidget(cpmRotulo(op, "logOperacao", row), 2);
    r->addWidget(cpmRotulo(QStringLiteral("-"), "logTerminal", row), 1);
    r->addWidget(st, 2);
    // An absent status and values below 1 are shown as a dash, so a request without an HTTP answer
    // does not appear as status 0.
    r->addWidget(cpmRotulo(g.httpStatus && *g.httpStatus >= 1 ? QString::number(*g.httpStatus) : QStringLiteral("-"),
                           "logHttp", row),
                 1);
    // A log without a duration is shown as "0 ms".
    r->addWidget(cpmRotulo(QString::number(g.durationMs.value_or(0)) + QStringLiteral(" ms"), "logDuracao", row), 1);
    r->addWidget(msg, 5);
    r->addWidget(cpmRotulo(QStringLiteral("›"), "logChevron", row));
    l->addWidget(row);
  }
  return s;
}
