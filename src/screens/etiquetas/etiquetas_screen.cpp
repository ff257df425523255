/*
 * Runs the label page: products are gathered into itens_, a template and printer are chosen, and
 * the result is previewed, saved as a batch or sent to print. State lives in the members; methods
 * change it and then call atualizarTela, which rebuilds the sections of all three tabs from it.
 * Long reads and writes take copies of what they need to a worker, and their callbacks check a
 * QPointer before touching the screen. The template editor opens over the tabs in pilha_, and
 * redraws are skipped until it is gone. loteAtualId_ ties repeated saves to one batch.
 */
#include "screens/etiquetas/etiquetas_screen.h"
#include "core/widgets/rotulos_texto_simples.h"
#include "services/auth/guarda_de_acesso.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/navigation/app_shortcuts_help_dialog.h"
#include "core/theme/app_style.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/filial_provider.h"
#include "repositories/etiqueta_lote_repository.h"
#include "repositories/etiqueta_modelo_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "repositories/promocao_repository.h"
#include "screens/etiquetas/dialogs/modal_importar_promocao_dialog.h"
#include "screens/etiquetas/dialogs/modal_impressao_codigo_barras.h"
#include "screens/etiquetas/dialogs/modal_novo_modelo_dialog.h"
#include "screens/etiquetas/dialogs/modal_precos_alterados_periodo_dialog.h"
#include "screens/etiquetas/dialogs/modal_selecao_produtos_inteligente.h"
#include "screens/etiquetas/editor/etiqueta_editor_screen.h"
#include "screens/main_layout/main_layout.h"
#include "services/labels/etiqueta_layout_engine.h"
#include "services/labels/etiqueta_lote_verificacao.h"
#include "services/labels/etiqueta_render_service.h"
#include "services/pricing/price_resolver.h"
#include "services/pricing/price_service.h"
#include "services/session/session_manager_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/aviso_falha_impressao.h"
#include "widgets/list/app_flow_layout.h"
#include "widgets/page/app_list_form_stack.h"

namespace {

// An empty style skips setStyleSheet, so the label keeps the look it inherits from its parent.
QLabel* rotuloEt(const QString& texto, const QString& estilo = {}) {
  auto* l = new QLabel(texto);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  return l;
}

// Empties a layout so that a redesenhar method can fill it again. The layout itself stays alive,
// because the screen keeps a pointer to it; a null layout is accepted and does nothing.
void limparEt(QLayout* l) {
  while (l && l->count() > 0) {
    QLayoutItem* it = l->takeAt(0);
    if (QWidget* w = it->widget()) {
      // The widget leaves the layout at once but dies later, so it is hidden first; otherwise the
      // old row would still be painted under the new one. Deletion is deferred because a redraw is
      // often started by a click on one of these very widgets, and deleting it inside its own
      // signal would crash.
      w->hide();
      w->deleteLater();
    } else if (QLayout* sub = it->layout()) {
      // A nested layout does not own its widgets through Qt's parent tree, so they have to be
      // cleared one level down before the layout is deleted below.
      limparEt(sub);
    }
    // takeAt hands over ownership of the item. This frees widget items and spacers, and also the
    // emptied sub-layout, which is itself a layout item.
    delete it;
  }
}

// The style is tied to the object name through the "#name" selector. A rule without it would
// cascade to the child widgets and draw the white box and border around each of them too, so every
// card needs a name.
QFrame* cartaoEt(const QString& nome) {
  auto* f = new QFrame;
  f->setObjectName(nome);
  f->setStyleSheet(QStringLiteral("#%1{background:white;border:1px solid #E2E8F0;border-radius:12px;}").arg(nome));
  return f;
}

// Rounds to whole millimetres for display: 33.6 becomes "34". Keep it out of calculations; the
// template's own widthMm and heightMm stay exact.
QString mm0Et(double v) { return QString::number(v, 'f', 0); }
QString mm1Et(double v) { return MaskUtils::formatarQuantidade(v, 1); }

// The column count used for paging. No template, or a count of 0 or 1, gives 1, so callers can
// divide by the result without checking for zero.
int colunasDeEt(const std::optional<EtiquetaModeloModel>& m) { return m && m->columns >= 2 ? m->columns : 1; }

// Turns the exception a worker handed back into text for a toast or the log. AppException is
// caught first so that its own message is used instead of what(); a null pointer or a thrown
// object of another type ends in "erro desconhecido".
QString descreverErroEt(const std::exception_ptr& e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const AppException& a) {
    return a.mensagem();
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
  }
  return QStringLiteral("erro desconhecido");
}

QString textoCampoEt(const QVariantMap& d, const QString& k) { return d.value(k).toString(); }

// Uses the current shared renderer when there is one and otherwise creates one that lives only as
// long as the caller holds the pointer.
std::shared_ptr<EtiquetaRenderService> renderizadorEt() {
  if (auto r = EtiquetaRenderService::atual()) return r;
  return std::make_shared<EtiquetaRenderService>();
}

// the batch table reads these keys
QString codigoDaLinhaEt(const QVariantMap& d) {
  // The internal code wins over the barcode in the table's code column; a row with neither shows
  // an empty cell.
  const QString c = textoCampoEt(d, QStringLiteral("product.code"));
  if (!c.isEmpty()) return c;
  return textoCampoEt(d, QStringLiteral("product.barcode"));
}

}  // namespace

// Gives the text stored in a batch's sourceType. The position in the list is the enum's numeric
// value, so a new source must be inserted at the same place in both; a value past the end is
// stored as "MANUAL".
QString EtiquetasScreen::codigoOrigem(LabelProductSource o) {
  static const QStringList c = {"MANUAL",   "PRICE_CHANGE", "PROMOTION",  "PURCHASE_ENTRY", "CATEGORY",     "BRAND",
                                "SUPPLIER", "STOCK",        "LOT_EXPIRY", "NEW_PRODUCTS",   "WITHOUT_LABEL"};
  return c.value(static_cast<int>(o), QStringLiteral("MANUAL"));
}

QString EtiquetasScreen::rotuloOrigem(LabelProductSource o) { return ModalSelecaoProdutosInteligente::rotuloOrigem(o); }

// Classifies a template into the key that miniaturaEt draws from, using paper, column count, type
// and words in the lower-cased name. The order of the tests is the priority: a one-column roll
// named "Gôndola Promo" matches three of them and becomes "promocao", while the same template with
// two columns becomes "multi-promocao".
QString EtiquetasScreen::nomeMiniatura(const EtiquetaModeloModel& m) {
  const QString n = m.name.toLower();
  const bool gondola = n.contains(QStringLiteral("gôndola")) || n.contains(QStringLiteral("gondola"));
  const bool promo = n.contains(QStringLiteral("promo")) || m.templateType == LabelTemplateType::promotional;
  const bool barras = n.contains(QStringLiteral("código de barras")) || n.contains(QStringLiteral("codigo de barras"));
  const bool rolo = m.paperType == LabelPaperType::thermalRoll || n.contains(QStringLiteral("bobina"));
  const bool destaque = n.contains(QStringLiteral("destaque"));
  const int c = m.columns < 2 ? 1 : m.columns;
  // A4 is decided before the columns are looked at, because a sheet has its own drawing whatever
  // its column count or name.
  if (m.paperType == LabelPaperType::a4) return QStringLiteral("a4");
  if (c == 1) {
    if (promo) return QStringLiteral("promocao");
    if (gondola) return QStringLiteral("gondola");
    if (barras) return QStringLiteral("barras");
    if (rolo) return QStringLiteral("rolo");
    return destaque ? QStringLiteral("padrao-destaque") : QStringLiteral("padrao");
  }
  return promo ? QStringLiteral("multi-promocao") : QStringLiteral("multi");
}

// Builds the three tabs first and only then adds products and starts the loads, because adding and
// loading both redraw, and a redraw writes to widgets of all the tabs.
EtiquetasScreen::EtiquetasScreen(int abaInicial, QList<ProdutoModel> produtos, QWidget* parent,
                                 std::function<void()> onBack, EtiquetasDependencias deps)
    : QWidget(parent),
      abaInicial_(qBound(0, abaInicial, 2)),
      produtosIniciais_(std::move(produtos)),
      onBack_(std::move(onBack)),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("etiquetasScreen"));
  // Must run before the tabs and loads: the methods called further down use deps_.outbox and the
  // callbacks in deps_ without checking that they are set.
  completarDependencias();
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  pilha_ = new QStackedWidget;
  raiz->addWidget(pilha_);
  auto* principal = new QWidget;
  auto* pl = new QVBoxLayout(principal);
  pl->setContentsMargins(16, 12, 16, 12);
  pl->addWidget(criarCabecalho());
  abas_ = new QTabWidget;
  abas_->setObjectName(QStringLiteral("abasEtiquetas"));
  abas_->addTab(criarAbaImprimir(), QStringLiteral("Imprimir Etiquetas"));
  abas_->addTab(criarAbaModelos(), QStringLiteral("Modelos de Etiquetas"));
  abas_->addTab(criarAbaHistorico(), QStringLiteral("Histórico de Impressões"));
  // The starting tab is set before currentChanged is connected, so this does not trigger a redraw
  // while the screen is still being built.
  abas_->setCurrentIndex(abaInicial_);
  connect(abas_, &QTabWidget::currentChanged, this, [this](int) { atualizarTela(); });
  pl->addWidget(abas_, 1);
  pilha_->addWidget(principal);

  // the products it was opened with go in at once, while the loads run
  for (const ProdutoModel& p : produtosIniciais_) adicionarProdutoNaLista(p);
  carregarDadosGerais();
  atualizarTela();
}

EtiquetasScreen::~EtiquetasScreen() = default;

// Fills in each dependency the caller left empty and keeps those that were given, so a caller can
// replace one question or service and still get the real ones for the rest. Afterwards all the
// callbacks used by the screen can be called without a check, except deps_.empresa, which stays
// optional.
void EtiquetasScreen::completarDependencias() {
  if (!deps_.database) {
    try {
      deps_.database = DatabaseHelper::instance().database();
    } catch (const std::exception& e) {
      // the screen still opens; every read then fails on its worker and is logged
      Log::warn(QStringLiteral("[EtiquetasScreen] Banco indisponível ao abrir: ") + QString::fromUtf8(e.what()));
    }
  }
  if (!deps_.outbox) deps_.outbox = &SyncOutboxPort::padrao();
  // The default services capture this shared pointer by value, so the database object stays alive
  // while one of them is running on a worker, even if the screen is closed meanwhile.
  auto db = deps_.database;
  if (!deps_.listarImpressoras) deps_.listarImpressoras = [db] { return PrinterService(db).listarImpressoras(); };
  if (!deps_.sessao)
    deps_.sessao = [] {
      // Without a session both ids come back empty, and montarLote then leaves the batch's company
      // and user unset.
      const auto& s = SessionManagerService::instance().sessaoAtual();
      return s ? std::pair{s->empresaId, s->usuarioId} : std::pair<QString, QString>{};
    };
  if (!deps_.contarPrecosPendentes) deps_.contarPrecosPendentes = [db] { return PriceService(db).contarPendentes(); };
  if (!deps_.despachar)
    deps_.despachar = [db](const QString& impressora, const QList<EtiquetaItemImpressaoModel>& itens,
                           const QByteArray& pdf, const EtiquetaModeloModel& modelo,
                           const std::optional<QString>& batchId, int copias) {
      return PrinterService(db).despacharImpressao(impressora, itens, pdf, modelo, batchId, copias);
    };
  if (!deps_.confirmarGrandeVolume)
    deps_.confirmarGrandeVolume = [this](int total, std::function<void(bool)> r) {
      // The answer comes through a callback, so callers must continue inside it and not after the
      // call. The same holds for the other questions set up in this method, even for those whose
      // dialog blocks.
      AppConfirmDialog::show(this, QStringLiteral("Confirmação de Grande Volume"),
                             QStringLiteral("Você está prestes a imprimir ") + QString::number(total) +
                                 QStringLiteral(" etiquetas. Deseja realmente prosseguir?"),
                             QStringLiteral("Confirmar Impressão"), std::move(r));
    };
  if (!deps_.perguntarDiferencas)
    deps_.perguntarDiferencas = [this](const QList<EtiquetaLoteDiff>& difs, std::function<void(bool)> r) {
      // The box is a local variable run with exec, so it blocks until answered and the callback
      // runs before this lambda returns.
      QMessageBox box(this);
      box.setWindowTitle(QStringLiteral("Alterações Detectadas no Lote"));
      QString texto = QStringLiteral(
          "Alguns produtos tiveram alterações de preço ou encerramento de promoção desde "
          "que este lote foi salvo:\n\n");
      for (const EtiquetaLoteDiff& d : difs)
        texto += QStringLiteral("• ") + d.nomeProduto + QStringLiteral(" — ") + d.motivo +
                 QStringLiteral("\n   Salvo: ") + d.valorSalvo + QStringLiteral("   Atual: ") + d.valorAtual +
                 QStringLiteral("\n");
      texto += QStringLiteral("\nComo deseja proceder com as etiquetas deste lote?");
      box.setText(texto);
      box.addButton(QStringLiteral("Usar Dados Salvos"), QMessageBox::RejectRole);
      auto* atualizar = box.addButton(QStringLiteral("Atualizar com Dados Atuais"), QMessageBox::AcceptRole);
      box.exec();
      // Compares against the update button alone: leaving the dialog in another way counts as
      // using the saved data, which changes nothing in the batch.
      r(box.clickedButton() == atualizar);
    };
  if (!deps_.perguntarCancelamento)
    deps_.perguntarCancelamento = [this](const QString& nome, std::function<void(std::optional<QString>)> r) {
      bool ok = false;
      const QString motivo = QInputDialog::getText(
          this, QStringLiteral("Cancelar Lote de Impressão"),
          QStringLiteral("Deseja realmente cancelar o lote \"") + nome +
              QStringLiteral("\"? Ele continuará preservado no histórico para auditoria.\n\nMotivo do cancelamento "
                             "(opcional)"),
          QLineEdit::Normal, {}, &ok);
      // Two outcomes must stay apart: no value means the dialog was dismissed and the batch is
      // left alone, while an empty text means the user confirmed without giving a reason.
      r(ok ? std::optional<QString>(motivo) : std::nullopt);
    };
  if (!deps_.perguntarNomeCopia)
    deps_.perguntarNomeCopia = [this](const QString& sugestao, std::function<void(std::optional<QString>)> r) {
      bool ok = false;
      const QString nome = QInputDialog::getText(this, QStringLiteral("Duplicar Modelo"),
                                                 QStringLiteral("Nome da Cópia"), QLineEdit::Normal, sugestao, &ok);
      // The name arrives trimmed, and dismissing the dialog gives no value. A confirmed but empty
      // name still comes through and is turned away by duplicarModeloNaLista.
      r(ok ? std::optional<QString>(nome.trimmed()) : std::nullopt);
    };
  if (!deps_.confirmarInativar)
    deps_.confirmarInativar = [this](const QString& nome, std::function<void(bool)> r) {
      AppConfirmDialog::show(this, QStringLiteral("Inativar Modelo"),
                             QStringLiteral("Deseja realmente inativar o modelo \"") + nome +
                                 QStringLiteral("\"? Ele será preservado no histórico de impressões anteriores."),
                             QStringLiteral("Inativar"), std::move(r), {}, true);
    };
}

// Finds the company name and document number printed on labels, going from the most specific
// source to the least: the injected function, the current store, the configured legal name, the
// configured trade name, then "Minha Empresa" with no number. A blank name moves on to the next
// source, so a label is not left without a company name by an unfilled record.
std::pair<QString, QString> EtiquetasScreen::empresa() const {
  if (deps_.empresa) {
    try {
      // An injected source that throws goes straight to the placeholder; the store and the
      // settings are not tried as a second choice.
      return deps_.empresa();
    } catch (...) {
      return {QStringLiteral("Minha Empresa"), QString()};
    }
  }
  try {
    MainLayout* layout = nullptr;
    // Looks for the main layout among this widget's ancestors first, then inside each top-level
    // window, which covers a screen that was opened outside the layout's own widget tree.
    for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
    if (!layout)
      for (QWidget* w : QApplication::topLevelWidgets())
        if ((layout = w->findChild<MainLayout*>())) break;
    AppStateRegistry* reg = layout ? layout->registry() : nullptr;
    if (reg) {
      // The store comes before the settings because labels should carry the name of the branch in
      // use. Its number may be missing, which gives an empty text.
      if (auto* filiais = reg->as<FilialProvider>(HolderId::filial)) {
        const auto& loja = filiais->lojaAtualModelo();
        if (loja && !loja->nome.trimmed().isEmpty()) return {loja->nome.trimmed(), loja->cnpj.value_or(QString())};
      }
      if (auto* cfg = reg->as<ConfiguracaoProvider>(HolderId::configuracao)) {
        // Both names in the settings share the same document number, so only the name changes
        // between this step and the next.
        if (!cfg->razaoSocial().trimmed().isEmpty()) return {cfg->razaoSocial().trimmed(), cfg->cnpjCpf()};
        if (!cfg->nomeEstabelecimento().trimmed().isEmpty())
          return {cfg->nomeEstabelecimento().trimmed(), cfg->cnpjCpf()};
      }
    }
  } catch (...) {
  }
  return {QStringLiteral("Minha Empresa"), QString()};
}

// Shows a toast and also appends "tipo: texto" to mensagens_, for example "aviso: Selecione um
// modelo de etiqueta.". The kind is matched by its exact text, and an unknown kind is shown as an
// error.
void EtiquetasScreen::avisar(const QString& tipo, const QString& texto) {
  mensagens_ << tipo + QStringLiteral(": ") + texto;
  if (tipo == QLatin1String("sucesso"))
    AppToast::success(this, texto);
  else if (tipo == QLatin1String("aviso"))
    AppToast::warning(this, texto);
  else if (tipo == QLatin1String("info"))
    AppToast::info(this, texto);
  else
    AppToast::error(this, texto);
}

// Ignored while the editor covers the tabs, so the tab underneath cannot change behind it. Outside
// that, a number out of range goes to the nearest tab: 7 selects tab 2.
void EtiquetasScreen::selecionarAba(int aba) {
  if (editor_) return;
  abas_->setCurrentIndex(qBound(0, aba, 2));
}

int EtiquetasScreen::abaAtual() const { return abas_->currentIndex(); }

// Puts the cursor in the product search on the first show only. Later shows, such as coming back
// from another page, leave the focus where the user had it.
void EtiquetasScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!iniciado_) {
    iniciado_ = true;
    if (busca_) busca_->setFocus();
  }
}

// ---------------------------------------------------------------- loads

void EtiquetasScreen::carregarDadosGerais() {
  carregarModelos();
  carregarImpressoras();
  carregarHistorico();
}

// Reads the templates on a worker. Selected, edited, duplicated and deactivated templates all come
// back through here, so this is also where the chosen template is brought up to date.
void EtiquetasScreen::carregarModelos() {
  carregandoModelos_ = true;
  atualizarTela();
  QPointer<EtiquetasScreen> self(this);
  // The worker gets its own copies of the database pointer and the outbox address and never uses
  // the screen, which may be destroyed before the read ends.
  auto db = deps_.database;
  OutboxPort* outbox = deps_.outbox;
  runInBackground<QList<EtiquetaModeloModel>>(
      this, [db, outbox] { return EtiquetaModeloRepository(*outbox, db).listarModelos(); },
      [self](QList<EtiquetaModeloModel> lista, std::exception_ptr erro) {
        if (!self) return;
        self->carregandoModelos_ = false;
        if (erro) {
          // A failed read is logged and leaves the previous list and choice as they were; the flag
          // above is cleared in both cases, otherwise the tab would stay on its loading text.
          Log::error(QStringLiteral("Erro ao carregar modelos: ") + descreverErroEt(erro));
        } else {
          self->modelos_ = lista;
          // With nothing chosen yet, the template marked as default is taken, or the first one
          // when none is marked. An empty list leaves the screen without a template, and printing
          // then asks for one.
          if (!self->modeloSelecionado_ && !lista.isEmpty()) {
            auto padrao = std::find_if(lista.begin(), lista.end(), [](const auto& m) { return m.isDefault; });
            self->modeloSelecionado_ = padrao != lista.end() ? *padrao : lista.first();
          } else if (self->modeloSelecionado_) {
            // an edited template shows in its new form; one no longer listed stays chosen
            for (const EtiquetaModeloModel& m : lista)
              if (m.id == self->modeloSelecionado_->id) self->modeloSelecionado_ = m;
          }
        }
        self->atualizarTela();
      });
}

// Also runs from the refresh button. Nothing is redrawn at the start, so the old printer list
// stays usable until the new one arrives.
void EtiquetasScreen::carregarImpressoras() {
  carregandoImpressoras_ = true;
  QPointer<EtiquetasScreen> self(this);
  auto listar = deps_.listarImpressoras;
  runInBackground<QStringList>(
      this, [listar] { return listar(); },
      [self](QStringList lista, std::exception_ptr erro) {
        if (!self) return;
        self->carregandoImpressoras_ = false;
        if (erro) {
          Log::error(QStringLiteral("Erro ao listar impressoras: ") + descreverErroEt(erro));
        } else {
          // The chosen printer is kept while it is still listed. When it is gone the first one
          // takes its place; an empty list keeps the old name, so it is still there if the
          // printers come back on the next refresh.
          self->impressoras_ = lista;
          if (!lista.contains(self->impressoraSelecionada_) && !lista.isEmpty())
            self->impressoraSelecionada_ = lista.first();
        }
        self->atualizarTela();
      });
}

// Reads the batches, the pending batch count and the pending price count in one worker job. If one
// of the three reads throws, none of the three members changes, so list and badges come from the
// same load.
void EtiquetasScreen::carregarHistorico() {
  carregandoHistorico_ = true;
  atualizarTela();
  struct Historico {
    QList<EtiquetaLoteModel> lotes;
    int pendentes = 0;
    int precos = 0;
  };
  QPointer<EtiquetasScreen> self(this);
  auto db = deps_.database;
  OutboxPort* outbox = deps_.outbox;
  auto contarPrecos = deps_.contarPrecosPendentes;
  runInBackground<Historico>(
      this,
      [db, outbox, contarPrecos] {
        EtiquetaLoteRepository repo(*outbox, db);
        Historico h;
        h.lotes = repo.listarLotes();
        h.pendentes = static_cast<int>(repo.contarLotesPendentes());
        // Called on the worker, so a replacement for this function must not touch widgets.
        h.precos = contarPrecos();
        return h;
      },
      [self](Historico h, std::exception_ptr erro) {
        if (!self) return;
        self->carregandoHistorico_ = false;
        if (erro) {
          Log::error(QStringLiteral("Erro ao carregar histórico: ") + descreverErroEt(erro));
        } else {
          self->lotes_ = h.lotes;
          self->totalLotesPendentes_ = h.pendentes;
          self->totalPrecosPendentes_ = h.precos;
        }
        self->atualizarTela();
      });
}

// ---------------------------------------------------------------- products

QVariantMap EtiquetasScreen::dadosDoProduto(const ProdutoModel& p,
                                            const std::optional<PriceResolutionResult>& preco) const {
  // Builds the key and value map that a label is rendered from and that a batch later stores as
  // its snapshot. It runs on the calling thread, including the promotion read below, which matters
  // when it is called for many products in a row.
  const auto [nome, cnpj] = empresa();
  // A price passed in by the caller is used as it is and skips the promotion lookup.
  std::optional<PriceResolutionResult> resolvido = preco;
  if (!resolvido) {
    // the price a shelf label shows is the one the counter charges now, promotions included
    try {
      OutboxNulo semFila;
      const QString filial = QString();
      const QList<PromocaoModel> vigentes =
          PromocaoRepository(deps_.database, semFila).listarVigentes(QDateTime::currentDateTime(), filial);
      // Resolved for a quantity of 1 at this moment, so the map freezes the price: a promotion
      // that starts or ends later does not change rows that are already in the list.
      resolvido = PriceResolver::resolve(p, vigentes, 1, QDateTime::currentDateTime(), filial);
    } catch (const std::exception& e) {
      // A failed promotion read does not stop the product from being added; the price result is
      // then passed on without a value.
      Log::warn(QStringLiteral("[EtiquetasScreen] Promoções indisponíveis para o preço da etiqueta: ") +
                QString::fromUtf8(e.what()));
    }
  }
  QVariantMap d = EtiquetaCampoRegistro::resolveProductData(p, nome, cnpj, resolvido);
  // The photo path is added after the resolver ran, and an empty text stands for a product without
  // a photo, so the key is present either way.
  d.insert(QStringLiteral("product.foto_path"), p.fotoPath.value_or(QString()));
  return d;
}

// Adding a product that is already in the list raises that row's quantity by one instead of adding
// a second row. Scanning the same item three times therefore gives one row with quantity 3.
void EtiquetasScreen::adicionarProdutoNaLista(const ProdutoModel& produto) {
  const QVariantMap dados = dadosDoProduto(produto);
  // The first row with this product id is the one that counts up. Rows without a product id never
  // match, because an empty optional is skipped before it is read.
  auto it = std::find_if(itens_.begin(), itens_.end(),
                         [&](const LabelPrintItem& i) { return i.productId && *i.productId == produto.id; });
  if (it == itens_.end()) {
    LabelPrintItem n;
    n.productData = dados;
    n.quantity = 1;
    n.productId = produto.id;
    n.lotId = produto.lote;
    itens_ << n;
  } else {
    it->quantity += 1;  // the row keeps the data it was added with
  }
  indicePreview_ = static_cast<int>(itens_.size()) - 1;
  atualizarTela();
}

// The path for a product picked by hand: it adds the row, then empties the search and returns the
// focus to it so the next code can be scanned right away.
void EtiquetasScreen::aoAdicionar(const ProdutoModel& p) {
  adicionarProdutoNaLista(p);
  // Clearing a non-empty field fires textChanged, so buscarProdutos runs with an empty text and
  // raises buscaSeq_. A search still in progress is discarded that way and cannot reopen the
  // suggestions for the product just added.
  busca_->clear();
  sugestoesBusca_.limpar();
  busca_->setFocus();
  avisar(QStringLiteral("sucesso"), QStringLiteral("Produto adicionado: ") + p.descricao);
  atualizarTela();
}

namespace {
// The codes an Enter may match exactly in the suggestion list. A product without a barcode
// contributes an empty text, which cannot match because empty input is rejected before the lookup.
QStringList codigosEt(const ProdutoModel& p) { return {p.codigoInterno, p.codigoBarras.value_or(QString())}; }

// exact barcode or internal code first, else the first
std::optional<ProdutoModel> escolherPorCodigoEt(const QList<ProdutoModel>& lista, const QString& codigo) {
  // The stored codes are trimmed here and the typed one was trimmed by the caller, so padding does
  // not hide an exact match. When the text was a name, such as "arroz", no code matches and the
  // first row found is returned.
  if (lista.isEmpty()) return std::nullopt;
  for (const ProdutoModel& p : lista)
    if ((p.codigoBarras && p.codigoBarras->trimmed() == codigo) || p.codigoInterno.trimmed() == codigo) return p;
  return lista.first();
}
}  // namespace

// Handles Enter, Tab and the add button. It tries the suggestions already on screen first and goes
// to the database only when they do not settle the choice. A code passed as argument replaces the
// text of the field.
void EtiquetasScreen::submeterOuAdicionarProduto(const std::optional<QString>& codigoDado) {
  // A scanner can send Enter twice in quick succession; while one lookup is running, the second is
  // ignored and the product is not added twice.
  if (submetendo_) return;
  const QString codigo = (codigoDado ? *codigoDado : busca_->text()).trimmed();
  if (codigo.isEmpty()) return;
  submetendo_ = true;
  // only suggestions found for this very text, and only an exact code or the row the user chose:
  // anything else is looked up by the text itself
  if (const std::optional<ProdutoModel> p = sugestoesBusca_.escolhaNoEnter(codigo, codigosEt)) {
    // The flag is released before aoAdicionar because this path ends without a callback that could
    // do it later.
    submetendo_ = false;
    aoAdicionar(*p);
    return;
  }
  buscando_ = true;
  atualizarTela();
  QPointer<EtiquetasScreen> self(this);
  auto db = deps_.database;
  OutboxPort* outbox = deps_.outbox;
  runInBackground<std::optional<ProdutoModel>>(
      this,
      [db, outbox, codigo]() -> std::optional<ProdutoModel> {
        ProdutoRepository repo(db, *outbox);
        // An exact code lookup comes first. Only when it finds nothing is the text used as a
        // search over active products, limited to five rows because a single one will be picked.
        if (auto p = repo.getByCodigo(codigo)) return p;
        ProdutoListagem f;
        f.query = codigo;
        f.onlyActive = true;
        f.limit = 5;
        return escolherPorCodigoEt(repo.getAll(f), codigo);
      },
      [self, codigo](std::optional<ProdutoModel> p, std::exception_ptr erro) {
        if (!self) return;
        self->buscando_ = false;
        self->submetendo_ = false;
        if (erro) {
          // On an error the typed text stays in the field, so the user can press Enter again
          // without typing the code a second time.
          Log::error(QStringLiteral("Erro ao submeter produto na impressão de etiquetas: ") + descreverErroEt(erro));
          self->atualizarTela();
          return;
        }
        if (p) {
          // aoAdicionar redraws by itself, so this branch can leave without calling atualizarTela.
          self->aoAdicionar(*p);
          return;
        }
        self->avisar(QStringLiteral("aviso"),
                     QStringLiteral("Produto não encontrado para o código \"") + codigo + QStringLiteral("\"."));
        self->busca_->setFocus();
        self->atualizarTela();
      });
}

// Fills the suggestions while the user types. Each call starts its own worker job and the jobs may
// finish in a different order, which the sequence number below sorts out.
void EtiquetasScreen::buscarProdutos(const QString& texto) {
  const QString t = texto.trimmed();
  // Raised even for an empty text. Typing "ar" takes number 1 and "arroz" number 2; if the answer
  // to 1 arrives last, it no longer equals buscaSeq_ and is dropped. Clearing the field also makes
  // the pending answers outdated.
  const int seq = ++buscaSeq_;
  if (t.isEmpty()) {
    sugestoesBusca_.limpar();
    buscando_ = false;
    atualizarTela();
    return;
  }
  buscando_ = true;
  QPointer<EtiquetasScreen> self(this);
  auto db = deps_.database;
  OutboxPort* outbox = deps_.outbox;
  runInBackground<QList<ProdutoModel>>(
      this,
      [db, outbox, t] {
        ProdutoListagem f;
        f.query = t;
        f.onlyActive = true;
        f.limit = 15;
        return ProdutoRepository(db, *outbox).getAll(f);
      },
      [self, seq, t](QList<ProdutoModel> lista, std::exception_ptr erro) {
        if (!self) return;
        // an answer to an older text would bring back suggestions for what is no longer typed
        if (seq != self->buscaSeq_) return;
        // Reached by the newest search only, so the busy icon stays on while an older answer comes
        // in and a newer one is still awaited.
        self->buscando_ = false;
        if (erro) {
          Log::error(QStringLiteral("Erro na busca de produtos: ") + descreverErroEt(erro));
        } else if (!self->busca_->text().trimmed().isEmpty()) {
          // The text is stored together with its results, which lets the Enter key check that the
          // suggestions belong to what is typed at that moment.
          self->sugestoesBusca_.definir(t, lista);
        }
        self->atualizarTela();
      });
}

// Brings the rows chosen in a selection dialog into the print list. The origin becomes the source
// of the next batch that is built; an empty selection leaves list and origin unchanged.
void EtiquetasScreen::adicionarProdutosSelecionadosDoModal(const QList<EtiquetaSelecaoProdutoItem>& itens,
                                                           LabelProductSource origem,
                                                           const std::optional<QVariantMap>& filtros) {
  if (itens.isEmpty()) return;
  const auto [nome, cnpj] = empresa();
  origemTipo_ = codigoOrigem(origem);
  if (filtros)
    origemFiltrosJson_ =
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*filtros)).toJson(QJsonDocument::Compact));
  const QDateTime agora = QDateTime::currentDateTime();
  for (const EtiquetaSelecaoProdutoItem& i : itens) {
    // The dialogs return rows, not full products, so a product is assembled from the row's fields
    // only to reuse the same label resolver as a product added by hand. It is never stored.
    ProdutoModel p;
    p.id = i.produtoId;
    p.codigoInterno = i.codigoInterno;
    p.descricao = i.descricao;
    p.codigoBarras = i.codigoBarras;
    p.unidade = i.unidade;
    p.lote = i.lote;
    if (i.dataValidade.isValid()) p.dataValidade = i.dataValidade;
    p.estoque = i.estoque;
    p.precoVendaCentavos = i.precoCentavos;
    p.precoCustoCentavos = 0;
    p.ativo = true;
    p.criadoEm = p.atualizadoEm = agora;
    // The row's own price is passed as a plain price, so what the user saw in the dialog is what
    // the label gets; promotions are not looked up here.
    QVariantMap d =
        EtiquetaCampoRegistro::resolveProductData(p, nome, cnpj, PriceResolutionResult::plain(i.precoCentavos));
    if (i.precoAnteriorCentavos) {
      d.insert(QStringLiteral("PRECO_ANTERIOR"), CurrencyFormatter::formatCentavos(*i.precoAnteriorCentavos));
      // The change is in cents. From 1000 to 1250 it is 250 and gets a "+" in front; from 1000 to
      // 900 it is -100 and gets no added sign; an unchanged price gives an empty text, so the
      // label shows nothing instead of a zero.
      const qint64 dif = i.precoCentavos - *i.precoAnteriorCentavos;
      d.insert(
          QStringLiteral("VARIACAO_PRECO"),
          dif == 0 ? QString() : (dif >= 1 ? QStringLiteral("+") : QString()) + CurrencyFormatter::formatCentavos(dif));
    }
    // These fields are written only when the row has them, so a map without the key means the
    // origin did not supply it.
    if (i.supplierName) d.insert(QStringLiteral("FORNECEDOR"), *i.supplierName);
    if (i.promocaoNome) d.insert(QStringLiteral("PROMOCAO_NOME"), *i.promocaoNome);
    // Copied last on purpose of order: a key in extraData replaces the value of the same name set
    // above.
    for (auto it = i.extraData.begin(); it != i.extraData.end(); ++it) d.insert(it.key(), it.value());
    // A row matches on the product and also on the purchase entry item. The same product received
    // in two different entries therefore stays as two rows, each with its own quantity.
    auto linha = std::find_if(itens_.begin(), itens_.end(), [&](const LabelPrintItem& r) {
      return r.productId && *r.productId == i.produtoId && r.lotId == i.itemEntradaId;
    });
    if (linha == itens_.end()) {
      LabelPrintItem n;
      n.productData = d;
      // A new row starts with at least one label even if the origin suggested zero, for example
      // from an empty stock.
      n.quantity = std::max(1, i.quantidade);
      n.productId = i.produtoId;
      n.lotId = i.itemEntradaId ? i.itemEntradaId : i.lote;
      itens_ << n;
    } else {
      // Unlike a product added by hand, an existing row takes over the new data here, because the
      // selection carries its own prices and extra fields.
      linha->productData = d;
      linha->quantity += i.quantidade;
    }
  }
  indicePreview_ = static_cast<int>(itens_.size()) - 1;
  atualizarTela();
  avisar(QStringLiteral("sucesso"), QString::number(itens.size()) +
                                        QStringLiteral(" produto(s) adicionado(s) da origem \"") +
                                        rotuloOrigem(origem) + QStringLiteral("\"!"));
}

// Adds the products picked from one promotion with the promotion's prices and number of copies.
// The price result is built by hand from the dialog's answer, so the promotion does not need to be
// in force today for its labels to be prepared.
void EtiquetasScreen::aplicarImportacaoPromocao(const PromocaoItensSelecaoResultado& r) {
  if (r.produtosSelecionados.isEmpty()) return;
  const auto [nome, cnpj] = empresa();
  origemTipo_ = QStringLiteral("PROMOTION");
  origemFiltrosJson_ = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("promocao_id"), r.promocao.id},
                                                                   {QStringLiteral("promocao_nome"), r.promocao.nome}})
                                             .toJson(QJsonDocument::Compact));
  for (const ProdutoModel& p : r.produtosSelecionados) {
    // A product missing from the copies map gets one label, and one missing from the price map
    // keeps its regular price, which makes its saving zero.
    const int copias = r.copiasPorProduto.value(p.id, 1);
    const qint64 venda = p.precoVendaCentavos;
    const qint64 promo = r.precoPromocionalPorProduto.value(p.id, venda);
    // With a regular price of 1000 and a promotional price of 800 the saving is 200 and the
    // percentage 20. A promotional price that is equal or higher gives 0 for both, and the test on
    // venda also prevents a division by zero.
    const qint64 economia = promo < venda ? venda - promo : 0;
    const double perc =
        venda > 0 && promo < venda ? static_cast<double>(economia) / static_cast<double>(venda) * 100.0 : 0;
    PriceResolutionResult pr;
    pr.precoBaseCentavos = venda;
    pr.precoFinalCentavos = promo;
    // Set for each imported product, also for one whose price did not go down, so the promotion's
    // name and end date still reach the label.
    pr.isPromocao = true;
    pr.promocaoId = r.promocao.id;
    pr.promocaoNome = r.promocao.nome;
    pr.economiaCentavos = economia;
    pr.percentualEconomia = perc;
    pr.isAtacado = false;
    pr.promocaoFim = r.promocao.dataFim;
    QVariantMap d = EtiquetaCampoRegistro::resolveProductData(p, nome, cnpj, pr);
    d.insert(QStringLiteral("product.foto_path"), p.fotoPath.value_or(QString()));
    d.insert(QStringLiteral("PROMOCAO_NOME"), r.promocao.nome);
    // The regular price takes the place of the former price, which is what a "from / to" label
    // shows next to the promotional one.
    d.insert(QStringLiteral("PRECO_ANTERIOR"), CurrencyFormatter::formatCentavos(venda));
    if (economia > 0)
      d.insert(QStringLiteral("VARIACAO_PRECO"), QStringLiteral("-") + CurrencyFormatter::formatCentavos(economia));
    // Matches on the product alone, so importing a product that is already listed updates its
    // first row to the promotional data and adds the copies to its quantity.
    auto linha = std::find_if(itens_.begin(), itens_.end(),
                              [&](const LabelPrintItem& i) { return i.productId && *i.productId == p.id; });
    if (linha == itens_.end()) {
      LabelPrintItem n;
      n.productData = d;
      n.quantity = copias;
      n.productId = p.id;
      n.lotId = p.lote;
      itens_ << n;
    } else {
      linha->productData = d;
      linha->quantity += copias;
    }
  }
  indicePreview_ = static_cast<int>(itens_.size()) - 1;
  atualizarTela();
  avisar(QStringLiteral("sucesso"), QString::number(r.produtosSelecionados.size()) +
                                        QStringLiteral(" produto(s) da promoção \"") + r.promocao.nome +
                                        QStringLiteral("\" adicionado(s) para impressão!"));
}

// Opens the selection dialog on the given origin and feeds its answer to
// adicionarProdutosSelecionadosDoModal. A dialog closed without a choice gives no value and
// changes nothing.
void EtiquetasScreen::abrirModalSelecaoInteligente(LabelProductSource origem) {
  QPointer<EtiquetasScreen> self(this);
  ModalSelecaoProdutosInteligente::show(this, origem, [self, origem](std::optional<QVariantMap> r) {
    if (!self || !r) return;
    // The user may switch to another origin inside the dialog, so the one it reports replaces the
    // one it was opened with.
    LabelProductSource escolhida = origem;
    if (r->contains(QStringLiteral("source")))
      escolhida = r->value(QStringLiteral("source")).value<LabelProductSource>();
    // The rows travel inside a variant list and are unpacked one by one, because the dialog
    // answers with a generic map under "source", "items" and "filters".
    QList<EtiquetaSelecaoProdutoItem> itens;
    for (const QVariant& v : r->value(QStringLiteral("items")).toList()) itens << v.value<EtiquetaSelecaoProdutoItem>();
    std::optional<QVariantMap> filtros;
    if (r->contains(QStringLiteral("filters"))) filtros = r->value(QStringLiteral("filters")).toMap();
    self->adicionarProdutosSelecionadosDoModal(itens, escolhida, filtros);
  });
}

// After the rows are added, the pending price count is read again because it feeds the badges next
// to the buttons. This read runs on the calling thread.
void EtiquetasScreen::abrirModalPrecosAlteradosNoPeriodo() {
  QPointer<EtiquetasScreen> self(this);
  ModalPrecosAlteradosPeriodoDialog::show(this, [self](std::optional<QList<EtiquetaSelecaoProdutoItem>> r) {
    if (!self || !r || r->isEmpty()) return;
    self->adicionarProdutosSelecionadosDoModal(*r, LabelProductSource::priceChange);
    try {
      // If the count cannot be read, the former number stays on the badge; the products are
      // already in the list by then.
      self->totalPrecosPendentes_ = self->deps_.contarPrecosPendentes();
    } catch (...) {
    }
    self->atualizarTela();
  });
}

void EtiquetasScreen::abrirModalImportarItensPromocao() {
  QPointer<EtiquetasScreen> self(this);
  ModalImportarPromocaoDialog::show(this, [self](std::optional<PromocaoItensSelecaoResultado> r) {
    if (self && r) self->aplicarImportacaoPromocao(*r);
  });
}

// Moves a row's quantity by a step and stops at 1, so a row leaves the list only by being removed.
// The range check covers a click from a row that no longer exists.
void EtiquetasScreen::alterarQuantidade(int linha, int passo) {
  if (linha < 0 || linha >= itens_.size()) return;
  itens_[linha].quantity = std::max(1, itens_[linha].quantity + passo);
  atualizarTela();
}

// Takes the typed quantity of a row. "12" sets 12, while "abc", an empty text, "0" and "-3" all
// set 1; the redraw then shows the value that was really stored.
void EtiquetasScreen::definirQuantidade(int linha, const QString& texto) {
  if (linha < 0 || linha >= itens_.size()) return;
  bool ok = false;
  const int n = texto.trimmed().toInt(&ok);
  itens_[linha].quantity = ok && n >= 1 ? n : 1;
  atualizarTela();
}

// Sets one quantity on all rows. It differs from a single row in one point: an unreadable text
// counts as 1, but a readable number below 1, such as "0", is ignored and the rows keep their
// quantities.
void EtiquetasScreen::aplicarQuantidadeParaTodos(const QString& texto) {
  bool ok = false;
  int n = texto.trimmed().toInt(&ok);
  if (!ok) n = 1;
  if (n < 1) return;
  for (LabelPrintItem& i : itens_) i.quantity = n;
  atualizarTela();
}

// Rows are known by their position, in the ticks and in the preview index as well, so removing one
// has to correct both.
void EtiquetasScreen::removerLinha(int linha) {
  if (linha < 0 || linha >= itens_.size()) return;
  itens_.removeAt(linha);
  // ticks follow their rows
  QSet<int> novos;
  // Ticks above the removed row stay, its own tick disappears and those below move up by one. With
  // rows 1 and 3 ticked, removing row 1 leaves row 2 ticked, which is the former row 3.
  for (int i : indicesSelecionados_)
    if (i < linha)
      novos.insert(i);
    else if (i > linha)
      novos.insert(i - 1);
  indicesSelecionados_ = novos;
  // The inner max keeps the upper bound at 0 when the last row was removed; std::clamp is
  // undefined when its upper bound is below the lower one.
  indicePreview_ = std::clamp(indicePreview_, 0, std::max(0, static_cast<int>(itens_.size()) - 1));
  atualizarTela();
}

// Builds a new list from the rows that are not ticked. Removing them one by one would shift the
// positions that the ticks refer to in the middle of the loop.
void EtiquetasScreen::removerSelecionados() {
  QList<LabelPrintItem> ficam;
  for (int i = 0; i < itens_.size(); ++i)
    if (!indicesSelecionados_.contains(i)) ficam << itens_.at(i);
  itens_ = ficam;
  indicesSelecionados_.clear();
  indicePreview_ = 0;
  atualizarTela();
}

void EtiquetasScreen::alternarSelecaoLinha(int linha) {
  if (linha < 0 || linha >= itens_.size()) return;
  // QSet::remove returns false when the row was not ticked, so this single line unticks a ticked
  // row and ticks an unticked one.
  if (!indicesSelecionados_.remove(linha)) indicesSelecionados_.insert(linha);
  indicePreview_ = linha;
  atualizarTela();
}

// Ticks all rows, also from a partial selection, and unticks them only when all were ticked. Sizes
// are compared instead of contents, which requires the set to hold nothing but positions of
// existing rows.
void EtiquetasScreen::alternarTodasLinhas() {
  if (!itens_.isEmpty() && indicesSelecionados_.size() == itens_.size()) {
    indicesSelecionados_.clear();
  } else {
    indicesSelecionados_.clear();
    for (int i = 0; i < itens_.size(); ++i) indicesSelecionados_.insert(i);
  }
  atualizarTela();
}

// ---------------------------------------------------------------- template and options

void EtiquetasScreen::selecionarModelo(const QString& id) {
  // Copies the listed template into modeloSelecionado_, dropping a column count changed by hand
  // before. An id that is not in the list leaves the present choice in place.
  for (const EtiquetaModeloModel& m : modelos_)
    if (m.id == id) modeloSelecionado_ = m;
  atualizarTela();
}

// Changes the column count on the screen's copy of the template, for this print. The change lasts
// until the template is picked again or a reload finds it in the list and replaces the copy.
void EtiquetasScreen::definirColunas(int n) {
  if (!modeloSelecionado_ || n < 1) return;
  EtiquetaModeloModel m = *modeloSelecionado_;
  // Columns without a gap would touch each other, so going from one column and gap 0 to three sets
  // 2.0 mm. A gap that is already set is kept, and returning to one column does not remove it.
  if (n >= 2 && m.horizontalGapMm == 0) m.horizontalGapMm = 2.0;
  m.columns = n;
  modeloSelecionado_ = m;  // not stored: the templates table keeps its own count
  atualizarTela();
}

// The lower bound of 1 matters because executarImpressao multiplies the quantities by this number;
// a 0 would render no label at all.
void EtiquetasScreen::setCopiasPorEtiqueta(int n) {
  copiasPorEtiqueta_ = std::max(1, n);
  atualizarTela();
}

void EtiquetasScreen::setImpressora(const QString& nome) {
  impressoraSelecionada_ = nome;
  atualizarTela();
}

// Sets the text and the field from code, for example when a batch is opened. The member is written
// first and the field only if it differs, since setText on an equal text would still move the
// cursor to the end.
void EtiquetasScreen::setNomeLote(const QString& t) {
  nomeLoteTexto_ = t;
  if (nomeLote_->text() != t) nomeLote_->setText(t);
}

// The same pattern as the batch name: the field's own signal writes the text back into the member,
// which ends there because the two are then equal.
void EtiquetasScreen::setObservacoesLote(const QString& t) {
  observacoesTexto_ = t;
  if (observacoes_->toPlainText() != t) observacoes_->setPlainText(t);
}

// The sum of the rows' quantities, without the copies per label. Two rows with 3 and 4 give 7 here
// whatever copiasPorEtiqueta_ holds; preview paging and saved-for-later batches count this way.
int EtiquetasScreen::totalEtiquetas() const {
  int t = 0;
  for (const LabelPrintItem& i : itens_) t += i.quantity;
  return t;
}

// The template as the printer service receives it, with the paper feed and cut chosen on this
// screen in place of the template's own. It works on a copy, so the choices never reach the stored
// template or the one used for rendering.
EtiquetaModeloModel EtiquetasScreen::modeloParaDespacho() const {
  EtiquetaModeloModel m = modeloSelecionado_.value_or(EtiquetaModeloModel{});
  if (modoCorte_) m.cutMode = *modoCorte_;
  if (modoAlimentacao_) m.feedMode = *modoAlimentacao_;
  return m;
}

QString EtiquetasScreen::textoBotaoImprimir() const {
  return QStringLiteral("Imprimir ") + QString::number(totalImpressao()) + QStringLiteral(" Etiquetas");
}

// Lists the products whose barcode does not suit the chosen template, for the warning above the
// buttons. An entry reads like "Arroz (123)", or just the name when there is no barcode at all.
// Without a template the list is empty and the warning stays hidden.
QStringList EtiquetasScreen::produtosComCodigoSubstituto() const {
  QStringList nomes;
  if (!modeloSelecionado_) return nomes;
  for (const LabelPrintItem& i : itens_) {
    if (!EtiquetaLayoutEngine::usaCodigoSubstituto(*modeloSelecionado_, i.productData)) continue;
    const QString nome = i.productData.value(QStringLiteral("product.name")).toString();
    const QString codigo = i.productData.value(QStringLiteral("product.barcode")).toString().trimmed();
    nomes << (codigo.isEmpty() ? nome : nome + QStringLiteral(" (") + codigo + QLatin1Char(')'));
  }
  return nomes;
}

// Gives the summary card's label and value pairs in display order. redesenharResumo puts the first
// three in the left column and the rest in the right one, so the order here decides the layout.
QList<std::pair<QString, QString>> EtiquetasScreen::resumoImpressao() const {
  const auto& m = modeloSelecionado_;
  const int n = colunasDeEt(m);
  // The plural and the gap appear from two columns on: one column reads "1 Coluna", three read "3
  // Colunas (Gap ...mm)" with the template's gap.
  QString colunas = QString::number(n) + QStringLiteral(" Coluna") + (n >= 2 ? QStringLiteral("s") : QString());
  if (m && n >= 2) colunas += QStringLiteral(" (Gap ") + mm1Et(m->horizontalGapMm) + QStringLiteral("mm)");
  return {{QStringLiteral("Modelo"), m ? m->name : QStringLiteral("—")},
          {QStringLiteral("Tipo"), m ? LabelCodigos::label(m->templateType) : QStringLiteral("Produto")},
          {QStringLiteral("Total de etiquetas"), QString::number(totalImpressao())},
          {QStringLiteral("Tamanho / Dimensões"),
           m ? mm0Et(m->widthMm) + QStringLiteral(" x ") + mm0Et(m->heightMm) + QStringLiteral(" mm")
             : QStringLiteral("—")},
          {QStringLiteral("Colunas na Bobina / Folha"), m ? colunas : QStringLiteral("1 Coluna")},
          {QStringLiteral("Produtos selecionados"), QString::number(itens_.size())},
          {QStringLiteral("Impressora"), impressoraSelecionada_}};
}

// ---------------------------------------------------------------- printing

EtiquetaLoteModel EtiquetasScreen::montarLote(bool imprimir, const QDateTime& agora) const {
  // Takes a full copy of the screen's state as a batch. It reads members and the session, so it
  // has to run on the UI thread; the finished batch can then be handed to a worker.
  EtiquetaLoteModel l;
  // A batch that was opened, saved or printed before keeps its id, so saving again addresses that
  // same batch. Only the first save of a fresh list creates a new one.
  l.id = loteAtualId_ ? *loteAtualId_ : UuidUtil::v7();
  l.uuid = UuidUtil::v7();
  l.templateId = modeloSelecionado_ ? modeloSelecionado_->id : QString();
  const QString nome = nomeLoteTexto_.trimmed();
  // An empty name becomes "Etiquetas - " plus the current date and time, so the batch can still be
  // told apart in the history.
  l.name = nome.isEmpty() ? QStringLiteral("Etiquetas - ") + DateFormatter::formatDateTime(agora) : nome;
  const QString obs = observacoesTexto_.trimmed();
  if (!obs.isEmpty()) l.notes = obs;
  // The flag separates the two uses: a batch about to be printed is stored as ready, one kept for
  // later as pending, and pending is what the history's waiting filter selects.
  l.status = imprimir ? LabelBatchStatus::ready : LabelBatchStatus::pending;
  l.totalProducts = static_cast<int>(itens_.size());
  l.totalLabels = imprimir ? totalImpressao() : totalEtiquetas();
  l.preferredPrinterName = impressoraSelecionada_;
  l.createdAt = l.updatedAt = agora;
  l.sourceType = origemTipo_;
  l.sourceFiltersJson = origemFiltrosJson_;
  const auto [empresaId, usuarioId] = deps_.sessao();
  // Empty ids are left out instead of stored as empty text, so a batch made without a session has
  // no owner fields.
  if (!empresaId.isEmpty()) l.companyId = empresaId;
  if (!usuarioId.isEmpty()) l.userId = usuarioId;
  for (const LabelPrintItem& i : itens_) {
    // Each call creates items with new ids and ties them to the batch through batchId, also when
    // the batch itself keeps its id.
    EtiquetaLoteItemModel it;
    it.id = UuidUtil::v7();
    it.uuid = UuidUtil::v7();
    it.batchId = l.id;
    it.productId = i.productId;
    it.lotId = i.lotId;
    it.quantityRequested = i.quantity;
    it.quantityPrinted = 0;
    // The snapshot freezes names and prices as they stood in the list. abrirLoteParaEdicao later
    // compares it with the current data and can print from it even if the product has changed
    // since.
    it.snapshot = i.productData;
    it.status = imprimir ? QStringLiteral("READY") : QStringLiteral("PENDING");
    it.createdAt = it.updatedAt = agora;
    l.items << it;
  }
  return l;
}

// Prints the list: it checks the input, asks for confirmation above the volume limit, then saves
// the batch, renders the PDF and sends it to the printer on a worker. The screen stays usable
// meanwhile, with imprimindo_ blocking a second start.
void EtiquetasScreen::executarImpressao() {
  if (imprimindo_) return;
  if (itens_.isEmpty()) {
    avisar(QStringLiteral("aviso"), QStringLiteral("Selecione pelo menos um produto para imprimir."));
    return;
  }
  if (!modeloSelecionado_) {
    avisar(QStringLiteral("aviso"), QStringLiteral("Selecione um modelo de etiqueta."));
    return;
  }
  QPointer<EtiquetasScreen> self(this);
  // The printing itself is a lambda because it may have to wait for the answer to the volume
  // question. It holds a guarded pointer, since the screen can be closed while the question is
  // open.
  auto seguir = [self] {
    // Checked again here because time may have passed since the first check: two pending
    // confirmations would otherwise each start a print.
    if (!self || self->imprimindo_) return;
    self->imprimindo_ = true;
    self->atualizarTela();
    // From here to the call of the worker, all that the job needs is copied out of the members.
    // The user can go on editing the list without changing the job that is running.
    const EtiquetaLoteModel lote = self->montarLote(true, QDateTime::currentDateTime());
    const EtiquetaModeloModel modelo = *self->modeloSelecionado_;
    // Two versions of the template travel on: the plain one draws the PDF, the one with the chosen
    // feed and cut modes goes to the printer service.
    const EtiquetaModeloModel despacho = self->modeloParaDespacho();
    const int copias = self->copiasPorEtiqueta_;
    const bool marcas = self->mostrarBordaCorte_;
    const QString impressora = self->impressoraSelecionada_;
    const int total = self->totalImpressao();
    QList<LabelPrintItem> paraPdf = self->itens_;
    // The PDF contains each physical label, so the copies are multiplied in here. The item list
    // sent along keeps the single quantity and gets the copies as a separate argument: a row of 3
    // with 2 copies is 6 in the PDF list, and 3 with copias 2 in the dispatch.
    for (LabelPrintItem& i : paraPdf) i.quantity *= copias;
    auto db = self->deps_.database;
    OutboxPort* outbox = self->deps_.outbox;
    auto despachar = self->deps_.despachar;
    // Carries the outcome as data instead of throwing, because a failure must not lose the id of a
    // batch that was already stored before it.
    struct Saida {
      std::optional<QString> loteId;
      std::optional<ResultadoDespachoEtiquetas> r;
      QString erro;
      QByteArray pdf;  // offered when the printer did not take the job
    };
    runInBackground<Saida>(
        self,
        [=] {
          Saida s;
          try {
            // If this check throws, nothing is saved, rendered or sent, since those steps follow
            // in the same try block. The returned object is held until the block ends.
            const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("gravar etiquetas"), db);
            // The batch is stored before rendering, so the printer service can be given the ids of
            // stored items, and a failed print still leaves an entry in the history.
            const EtiquetaLoteModel salvo = EtiquetaLoteRepository(*outbox, db).salvarLote(lote);
            // Recorded straight after the save. If rendering throws, the callback still learns the
            // id and the next attempt uses the same batch.
            s.loteId = salvo.id;
            const auto rend = renderizadorEt();
            // A4 and A5 are laid out as sheets and are the only case where the cut marks option is
            // passed on; the other paper types go through the roll renderer, which takes no such
            // argument.
            const bool folha = modelo.paperType == LabelPaperType::a4 || modelo.paperType == LabelPaperType::a5;
            const QByteArray pdf =
                folha ? rend->gerarFolhaA4Pdf(modelo, paraPdf, marcas) : rend->gerarRoloTermicoPdf(modelo, paraPdf);
            // Built from the saved batch and not from the screen's rows, so that each line carries
            // the id of its stored item for the printer service.
            QList<EtiquetaItemImpressaoModel> linhas;
            for (const EtiquetaLoteItemModel& it : salvo.items) {
              EtiquetaItemImpressaoModel j;
              j.batchItemId = it.id;
              j.produtoId = it.productId;
              j.quantidade = it.quantityRequested;
              j.dados = it.snapshot;
              linhas << j;
            }
            // Kept before the dispatch so that the document is at hand when the printer refuses
            // the job; the failure notice then offers it to the user.
            s.pdf = pdf;
            s.r = despachar(impressora, linhas, pdf, despacho, salvo.id, copias);
          } catch (const AppException& e) {
            s.erro = e.mensagem();
          } catch (const std::exception& e) {
            s.erro = QString::fromUtf8(e.what());
          }
          return s;
        },
        [self, impressora, total](Saida s, std::exception_ptr erro) {
          if (!self) return;
          // Released first, ahead of the outcome branches, so that the button works again after
          // success and failure alike.
          self->imprimindo_ = false;
          // Set on failure too: pressing print again then reuses the stored batch instead of
          // leaving a second one in the history.
          if (s.loteId) self->loteAtualId_ = s.loteId;
          // The worker catches the standard exceptions itself, so this covers what else could
          // escape it. There are then three outcomes: an error before or during the dispatch call,
          // a job the printer accepted, and a job it reported as failed.
          if (erro) s.erro = descreverErroEt(erro);
          if (!s.erro.isEmpty()) {
            self->avisar(QStringLiteral("erro"), QStringLiteral("Erro ao preparar lote de etiquetas: ") + s.erro);
          } else if (s.r && s.r->sucesso) {
            self->avisar(QStringLiteral("sucesso"), QStringLiteral("Lote de ") + QString::number(total) +
                                                        QStringLiteral(" etiquetas enviado para \"") + impressora +
                                                        QStringLiteral("\" com sucesso!"));
            self->carregarHistorico();
          } else if (s.r) {
            // Singular and plural differ in more than the number in Portuguese, so there are two
            // full sentences instead of one with a placeholder.
            const QString oQue =
                total == 1 ? QStringLiteral("A etiqueta não foi impressa em \"%1\"").arg(impressora)
                           : QStringLiteral("As %1 etiquetas não foram impressas em \"%2\"").arg(total).arg(impressora);
            const FalhaImpressao falha{
                oQue, s.r->mensagemErro.value_or(QString()), s.pdf,
                QStringLiteral("etiquetas_%1.pdf")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")))};
            // The failure notice has its own dialog and does not pass through avisar, so the
            // message is added to the record by hand in the same "erro: " form.
            self->mensagens_ << QStringLiteral("erro: ") + falha.mensagem();
            AvisoFalhaImpressao::mostrar(self, falha);
            self->carregarHistorico();
          }
          self->atualizarTela();
        });
  };
  // Only a total above the limit asks; a total equal to kLimiteGrandeVolume prints at once. A
  // refusal ends here with no state to undo, because imprimindo_ is set inside seguir.
  const int total = totalImpressao();
  if (total > kLimiteGrandeVolume) {
    deps_.confirmarGrandeVolume(total, [seguir](bool sim) {
      if (sim) seguir();
    });
    return;
  }
  seguir();
}

// Stores the list as a pending batch without printing. The rows stay on the screen afterwards, and
// saving again updates the same batch through loteAtualId_.
void EtiquetasScreen::salvarParaDepois() {
  if (salvandoLote_) return;
  if (itens_.isEmpty()) {
    avisar(QStringLiteral("aviso"), QStringLiteral("Selecione pelo menos um produto para salvar o lote."));
    return;
  }
  if (!modeloSelecionado_) {
    avisar(QStringLiteral("aviso"), QStringLiteral("Selecione um modelo de etiqueta para salvar o lote."));
    return;
  }
  salvandoLote_ = true;
  atualizarTela();
  // Built here on the UI thread and copied into the job, so edits made while it saves belong to
  // the next save.
  const EtiquetaLoteModel lote = montarLote(false, QDateTime::currentDateTime());
  QPointer<EtiquetasScreen> self(this);
  auto db = deps_.database;
  OutboxPort* outbox = deps_.outbox;
  runInBackground<EtiquetaLoteModel>(
      this,
      [db, outbox, lote] {
        const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("gravar etiquetas"), db);
        EtiquetaLoteRepository repo(*outbox, db);
        // The history is read again right after the save and searched for the id that the
        // repository returned, which costs one more read but confirms what the user is told.
        const EtiquetaLoteModel salvo = repo.salvarLote(lote);
        // the success is told only once the history reads the batch back
        for (const EtiquetaLoteModel& l : repo.listarLotes())
          if (l.id == salvo.id) return salvo;
        // Travels to the callback as the job's exception and is shown like an error from the save
        // itself.
        throw AppException(QStringLiteral("o lote não foi encontrado após salvar"));
      },
      [self](EtiquetaLoteModel salvo, std::exception_ptr erro) {
        if (!self) return;
        self->salvandoLote_ = false;
        if (erro) {
          self->avisar(QStringLiteral("erro"),
                       QStringLiteral("Erro ao salvar lote de impressão: ") + descreverErroEt(erro));
        } else {
          // Remembering the id turns the next save or print of this list into an update of the
          // stored batch.
          self->loteAtualId_ = salvo.id;
          self->carregarHistorico();
          self->avisar(QStringLiteral("sucesso"), QStringLiteral("Lote \"") + salvo.name +
                                                      QStringLiteral("\" salvo em Aguardando impressão com sucesso!"));
        }
        self->atualizarTela();
      });
}

// Rounds up to whole strips: 7 labels in 3 columns give (7 + 2) / 3 = 3. An empty list counts as
// one page, which keeps the upper bound used by paginaPreview and irParaPagina at 0 or more.
int EtiquetasScreen::totalPaginasPreview() const {
  const int n = colunasDeEt(modeloSelecionado_);
  const int l = totalEtiquetas();
  return l == 0 ? 1 : (l + n - 1) / n;
}

// Converts the preview position into a page. With 3 columns position 4 lies on page 1, counted
// from 0. The clamp covers a list or column count that has become smaller since the position was
// set.
int EtiquetasScreen::paginaPreview() const {
  const int n = colunasDeEt(modeloSelecionado_);
  return std::clamp(indicePreview_ / n, 0, totalPaginasPreview() - 1);
}

// Moves by whole pages and stores the position of the page's first label: stepping from page 1 to
// page 2 with 3 columns sets 6. Steps past either end stay on the last valid page.
void EtiquetasScreen::irParaPagina(int passo) {
  const int n = colunasDeEt(modeloSelecionado_);
  const int p = std::clamp(paginaPreview() + passo, 0, totalPaginasPreview() - 1);
  indicePreview_ = p * n;
  atualizarTela();
}

// With one column a page is a label, so the text reads like "2 de 7". With several it counts
// strips, as in "Carreira 2 de 3".
QString EtiquetasScreen::textoContadorPreview() const {
  const int n = colunasDeEt(modeloSelecionado_);
  if (n == 1) return QString::number(paginaPreview() + 1) + QStringLiteral(" de ") + QString::number(totalEtiquetas());
  return QStringLiteral("Carreira ") + QString::number(paginaPreview() + 1) + QStringLiteral(" de ") +
         QString::number(totalPaginasPreview());
}

namespace {
// Repeats each row's data as often as its quantity, giving one entry per label in print order:
// quantities 2 and 1 become A, A, B. Copies per label are not repeated here. The preview uses it
// to find which labels share a strip.
QList<QVariantMap> listaDeEtiquetasEt(const QList<LabelPrintItem>& itens) {
  QList<QVariantMap> l;
  for (const LabelPrintItem& i : itens)
    for (int k = 0; k < i.quantity; ++k) l << i.productData;
  return l;
}
}  // namespace

// Shows the whole job in a window. With one column each row is drawn once with its count beside
// it, because the repeats would look identical; with more columns each strip is drawn, since
// neighbours on a strip can differ.
void EtiquetasScreen::visualizarTodasEtiquetas() {
  if (itens_.isEmpty() || !modeloSelecionado_) return;
  const EtiquetaModeloModel m = *modeloSelecionado_;
  const int n = colunasDeEt(modeloSelecionado_);
  const QList<QVariantMap> etiquetas = listaDeEtiquetasEt(itens_);
  auto* d = new QDialog(this);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->resize(860, 620);
  // The same rounding up as in totalPaginasPreview, taken from the expanded list.
  const int paginas = (static_cast<int>(etiquetas.size()) + n - 1) / n;
  d->setWindowTitle(n == 1 ? QStringLiteral("Visualização de Todas as Etiquetas (") +
                                 QString::number(etiquetas.size()) + QStringLiteral(" un)")
                           : QStringLiteral("Visualização da Bobina (") + QString::number(paginas) +
                                 QStringLiteral(" carreiras • ") + QString::number(etiquetas.size()) +
                                 QStringLiteral(" etiquetas • ") + QString::number(n) + QStringLiteral(" colunas)"));
  auto* l = new QVBoxLayout(d);
  l->addWidget(rotuloEt(d->windowTitle(), QStringLiteral("font-weight:700;font-size:15px;")));
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto* conteudo = new QWidget;
  auto* cl = new QVBoxLayout(conteudo);
  if (n == 1) {
    for (const LabelPrintItem& i : itens_) {
      auto* img = new QLabel;
      QPixmap px = QPixmap::fromImage(EtiquetaRenderService::buildPreview(i.productData, false, m));
      // Wide images are scaled down to fit the window; smaller ones keep their size, because
      // enlarging would blur the bars and text.
      if (px.width() > 260) px = px.scaledToWidth(260, Qt::SmoothTransformation);
      img->setPixmap(px);
      cl->addWidget(img);
      cl->addWidget(rotuloEt(QString::number(i.quantity) + QStringLiteral(" etiqueta(s)")));
    }
  } else {
    for (int p = 0; p < paginas; ++p) {
      // The last strip is filled up with empty places so the labels stay in their real columns: 7
      // labels in 3 columns end with a strip of one label and two blanks.
      QList<std::optional<QVariantMap>> linha;
      for (int k = 0; k < n; ++k) {
        const int idx = p * n + k;
        linha << (idx < etiquetas.size() ? std::optional<QVariantMap>(etiquetas.at(idx)) : std::nullopt);
      }
      cl->addWidget(rotuloEt(QStringLiteral("Carreira ") + QString::number(p + 1) + QStringLiteral(" de ") +
                             QString::number(paginas)));
      auto* img = new QLabel;
      QPixmap px = QPixmap::fromImage(EtiquetaRenderService::buildCarreiraPreview(linha, false, m));
      if (px.width() > 800) px = px.scaledToWidth(800, Qt::SmoothTransformation);
      img->setPixmap(px);
      cl->addWidget(img);
    }
  }
  cl->addStretch(1);
  scroll->setWidget(conteudo);
  l->addWidget(scroll, 1);
  auto* fechar = new QPushButton(QStringLiteral("Fechar"));
  connect(fechar, &QPushButton::clicked, d, &QDialog::accept);
  l->addWidget(fechar, 0, Qt::AlignRight);
  // open() returns at once, so the dialog is created on the heap and deletes itself when it
  // closes.
  d->open();
}

// ---------------------------------------------------------------- history

void EtiquetasScreen::setFiltroHistorico(const QString& codigo) {
  // The code is one of those given by redesenharHistorico's filter buttons and is compared as text
  // in lotesFiltrados.
  filtroHistorico_ = codigo;
  atualizarTela();
}

QList<EtiquetaLoteModel> EtiquetasScreen::lotesFiltrados() const {
  QList<EtiquetaLoteModel> out;
  for (const EtiquetaLoteModel& l : lotes_) {
    bool passa = true;
    if (filtroHistorico_ == QLatin1String("PENDING"))
      passa = l.status == LabelBatchStatus::pending;
    else if (filtroHistorico_ == QLatin1String("PRINTED"))
      passa = l.status == LabelBatchStatus::printed || l.status == LabelBatchStatus::partiallyPrinted;
    else if (filtroHistorico_ == QLatin1String("ERROR"))
      passa = l.status == LabelBatchStatus::error;
    else if (filtroHistorico_ == QLatin1String("CANCELED"))
      passa = l.status == LabelBatchStatus::canceled;
    if (passa) out << l;
  }
  return out;
}

// Brings a stored batch back into the print tab. Its snapshots are first compared with current
// data on a worker; if something differs, the user chooses between the saved and the current
// values, and then concluirAberturaLote fills the screen. The history's open, retry and reprint
// buttons all come here.
void EtiquetasScreen::abrirLoteParaEdicao(const EtiquetaLoteModel& lote) {
  abrindoLote_ = true;
  QPointer<EtiquetasScreen> self(this);
  auto db = deps_.database;
  OutboxPort* outbox = deps_.outbox;
  runInBackground<QList<EtiquetaLoteDiff>>(
      this, [db, outbox, lote] { return EtiquetaLoteVerificacao(*outbox, db).verificarDiferencasDadosLote(lote); },
      [self, lote](QList<EtiquetaLoteDiff> difs, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          self->abrindoLote_ = false;
          Log::error(QStringLiteral("[EtiquetasScreen] Falha ao comparar o lote: ") + descreverErroEt(erro));
          return;
        }
        // Runs after the comparison, directly or from the user's answer, and therefore checks the
        // screen pointer again. Its reads happen on the UI thread.
        auto continuar = [self, lote](bool atualizar) {
          if (!self) return;
          // Works on a copy: refreshed data reaches the list on the screen, and the stored batch
          // changes only when the user saves or prints again.
          EtiquetaLoteModel l = lote;
          std::optional<EtiquetaModeloModel> modelo;
          try {
            if (atualizar) {
              ProdutoRepository produtos(self->deps_.database, *self->deps_.outbox);
              for (EtiquetaLoteItemModel& it : l.items) {
                // An item without a product id, or whose product is no longer found, keeps its
                // snapshot, so the row can still be printed with the saved values.
                if (!it.productId) continue;
                if (auto p = produtos.getById(*it.productId)) {
                  // The price is resolved anew here, including the promotions in force, which
                  // replaces a promotional price that has ended.
                  it.snapshot = self->dadosDoProduto(*p);
                  it.updatedAt = QDateTime::currentDateTime();
                }
              }
            }
            // Read by id from the repository and not from modelos_, so the template does not
            // depend on the list having been loaded.
            modelo = EtiquetaModeloRepository(*self->deps_.outbox, self->deps_.database).obterModeloPorId(l.templateId);
          } catch (const std::exception& e) {
            self->abrindoLote_ = false;
            Log::error(QStringLiteral("[EtiquetasScreen] Falha ao abrir o lote: ") + QString::fromUtf8(e.what()));
            return;
          }
          self->concluirAberturaLote(l, modelo);
        };
        // Without differences there is nothing to ask, and the saved data is used as it is.
        if (difs.isEmpty())
          continuar(false);
        else
          self->deps_.perguntarDiferencas(difs, continuar);
      });
}

// Replaces the content of the print tab with the batch. The rows that were there are discarded, so
// this is called only after the reads have succeeded.
void EtiquetasScreen::concluirAberturaLote(const EtiquetaLoteModel& lote,
                                           const std::optional<EtiquetaModeloModel>& modelo) {
  abrindoLote_ = false;
  // From now on saving or printing writes under this batch's id instead of creating a new one.
  loteAtualId_ = lote.id;
  setNomeLote(lote.name);
  setObservacoesLote(lote.notes.value_or(QString()));
  itens_.clear();
  // Ticks are positions in the former list and would point at unrelated rows of the new one.
  indicesSelecionados_.clear();
  for (const EtiquetaLoteItemModel& it : lote.items) {
    LabelPrintItem n;
    n.productData = it.snapshot;
    n.quantity = it.quantityRequested;
    n.productId = it.productId;
    n.lotId = it.lotId;
    itens_ << n;
  }
  // If the template was not found, the one already chosen stays, so the batch can still be
  // printed.
  if (modelo) modeloSelecionado_ = modelo;
  // The batch's printer is taken over only if this computer lists it; otherwise the present choice
  // stays. A batch may have been prepared where other printers are installed.
  if (lote.preferredPrinterName && impressoras_.contains(*lote.preferredPrinterName))
    impressoraSelecionada_ = *lote.preferredPrinterName;
  indicePreview_ = 0;
  abas_->setCurrentIndex(0);
  atualizarTela();
  avisar(QStringLiteral("info"),
         QStringLiteral("Lote \"") + lote.name + QStringLiteral("\" carregado na tela de preparação!"));
}

// Asks for a reason and cancels the batch in the repository. No value means the user changed their
// mind. The write runs on the UI thread, and a failure is logged before the history is reloaded or
// a success is shown.
void EtiquetasScreen::cancelarLote(const EtiquetaLoteModel& lote) {
  QPointer<EtiquetasScreen> self(this);
  deps_.perguntarCancelamento(lote.name, [self, lote](std::optional<QString> motivo) {
    if (!self || !motivo) return;
    // A reason of blanks counts as none given and gets the standard text, so the history always
    // has something to show for the cancellation.
    const QString m = motivo->trimmed().isEmpty() ? QStringLiteral("Cancelado pelo operador") : motivo->trimmed();
    try {
      const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("gravar etiquetas"), self->deps_.database);
      EtiquetaLoteRepository(*self->deps_.outbox, self->deps_.database).cancelarLote(lote.id, m);
    } catch (const std::exception& e) {
      Log::error(QStringLiteral("[EtiquetasScreen] Falha ao cancelar o lote: ") + QString::fromUtf8(e.what()));
      return;
    }
    self->carregarHistorico();
    self->avisar(QStringLiteral("info"),
                 QStringLiteral("Lote \"") + lote.name + QStringLiteral("\" cancelado com sucesso."));
  });
}

// ---------------------------------------------------------------- templates tab

void EtiquetasScreen::setBuscaModelo(const QString& t) {
  // The text is kept in a member because the list is filtered from it on each redraw. Setting the
  // field from here does not come back, since the field is connected to textEdited, which reacts
  // to typing alone.
  buscaModelo_ = t;
  if (buscaModeloCampo_->text() != t) buscaModeloCampo_->setText(t);
  atualizarTela();
}

void EtiquetasScreen::setFiltroTipoPapel(std::optional<LabelPaperType> p) {
  filtroTipoPapel_ = p;
  atualizarTela();
}

// Both conditions must hold: the paper filter and the text search. An empty search and a missing
// filter each let everything through.
QList<EtiquetaModeloModel> EtiquetasScreen::modelosFiltrados() const {
  QList<EtiquetaModeloModel> out;
  const QString busca = buscaModelo_.toLower();
  for (const EtiquetaModeloModel& m : modelos_) {
    if (filtroTipoPapel_) {
      const bool folha = m.paperType == LabelPaperType::a4 || m.paperType == LabelPaperType::a5;
      // The A4 filter stands for sheets in general and also accepts A5, while the other filters
      // compare the paper type exactly.
      if (*filtroTipoPapel_ == LabelPaperType::a4 ? !folha : m.paperType != *filtroTipoPapel_) continue;
    }
    // The search ignores case and is satisfied by the name or the description, so a template whose
    // name says nothing can be found by its notes.
    if (!busca.isEmpty() && !m.name.toLower().contains(busca) &&
        !m.description.value_or(QString()).toLower().contains(busca))
      continue;
    out << m;
  }
  return out;
}

// Opens the editor over the tabs with its own copy of the template. A second call does nothing
// while one editor is open. As long as editor_ is set, atualizarTela returns early, so answers
// from workers update the members but not the hidden widgets.
void EtiquetasScreen::abrirEditor(const EtiquetaModeloModel& modelo, bool novo) {
  if (editor_) return;
  editor_ = new EtiquetaEditorScreen(modelo, *deps_.outbox, deps_.database);
  // A template that is not in the database yet is marked as unsaved from the start, so leaving the
  // editor without saving asks first even if nothing was edited.
  if (novo) editor_->estado().marcarNaoGravado();
  AppListFormStack::open(pilha_, editor_);
  connect(editor_, &EtiquetaEditorScreen::fechar, this, &EtiquetasScreen::fecharEditor);
}

// Answers the editor's fechar signal. Page 0 of the stack is the page with the tabs, added first
// in the constructor.
void EtiquetasScreen::fecharEditor() {
  if (!AppListFormStack::closeForm(pilha_, pilha_->widget(0), editor_)) return;
  // The reload redraws the tabs, which were not updated while the editor was open, and brings an
  // edited template into the list and the current choice.
  carregarModelos();  // saved or not
}

// Lets the user define the basic data of a template and passes it to the editor. Accepting the
// dialog alone stores nothing, so cancelling the editor leaves no half-made template behind.
void EtiquetasScreen::abrirNovoModelo() {
  auto* dlg = new ModalNovoModeloDialog(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<EtiquetasScreen> self(this);
  connect(dlg, &QDialog::accepted, this, [self, dlg] {
    // the new template reaches the database only when the editor saves it
    if (self && dlg->resultado()) self->abrirEditor(*dlg->resultado(), true);
  });
  dlg->open();
}

// Suggests "Cópia de " plus the name and copies the stored template by its id, not the object
// shown in the list. A dismissed question or a blank name changes nothing.
void EtiquetasScreen::duplicarModeloNaLista(const EtiquetaModeloModel& modelo) {
  QPointer<EtiquetasScreen> self(this);
  deps_.perguntarNomeCopia(QStringLiteral("Cópia de ") + modelo.name, [self, modelo](std::optional<QString> nome) {
    if (!self || !nome || nome->trimmed().isEmpty()) return;
    try {
      const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("gravar etiquetas"), self->deps_.database);
      EtiquetaModeloRepository(*self->deps_.outbox, self->deps_.database).duplicarModelo(modelo.id, nome->trimmed());
    } catch (const std::exception& e) {
      Log::error(QStringLiteral("[EtiquetasScreen] Falha ao duplicar modelo: ") + QString::fromUtf8(e.what()));
      return;
    }
    self->carregarModelos();
  });
}

// Marks the template as deleted in the repository after confirmation instead of erasing it, so
// batches that refer to its id keep something to refer to. The list is read again afterwards.
void EtiquetasScreen::inativarModelo(const EtiquetaModeloModel& modelo) {
  QPointer<EtiquetasScreen> self(this);
  deps_.confirmarInativar(modelo.name, [self, modelo](bool sim) {
    if (!self || !sim) return;
    try {
      const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("gravar etiquetas"), self->deps_.database);
      EtiquetaModeloRepository(*self->deps_.outbox, self->deps_.database).softDeleteModelo(modelo.id);
    } catch (const std::exception& e) {
      Log::error(QStringLiteral("[EtiquetasScreen] Falha ao inativar modelo: ") + QString::fromUtf8(e.what()));
      return;
    }
    self->carregarModelos();
  });
}

// Opens the barcode assistant with the present rows, template and printers. It works on what it is
// given and hands back a result, which aplicarResultadoAssistente brings into the screen.
void EtiquetasScreen::abrirModalCodigoBarrasEspecializado() {
  QPointer<EtiquetasScreen> self(this);
  CodigoBarrasDependencias d;
  auto despachar = deps_.despachar;
  // The assistant prints without a stored batch, so its shorter call is adapted to the screen's
  // dispatcher with no batch id and one copy.
  d.despachar = [despachar](const QString& imp, const QList<EtiquetaItemImpressaoModel>& itens, const QByteArray& pdf,
                            const EtiquetaModeloModel& m) { return despachar(imp, itens, pdf, m, std::nullopt, 1); };
  auto* dlg = new ModalImpressaoCodigoBarrasDialog(
      this, itens_, modeloSelecionado_, impressoras_, impressoraSelecionada_,
      [self](std::optional<ModalImpressaoCodigoBarrasDialog::Resultado> r) {
        if (!self) return;
        if (!r) {
          self->aplicarResultadoAssistente(std::nullopt);
          return;
        }
        // The map carries only the action. Template and rows are left in two members that
        // aplicarResultadoAssistente picks up, so they must be set before it is called.
        QVariantMap m{{QStringLiteral("acao"), r->acao}};
        self->modeloAssistente_ = r->modelo;
        self->itensAssistente_ = r->itens;
        self->aplicarResultadoAssistente(m);
      },
      d);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->openOver();
}

// Takes over what the assistant returned. Without a result only the template list is reloaded, in
// case templates were changed while the dialog was open.
void EtiquetasScreen::aplicarResultadoAssistente(const std::optional<QVariantMap>& resultado) {
  if (!resultado) {
    carregarModelos();
    return;
  }
  const QString acao = resultado->value(QStringLiteral("acao")).toString();
  if (modeloAssistente_) {
    std::optional<EtiquetaModeloModel> escolhido;
    for (const EtiquetaModeloModel& m : modelos_)
      if (m.id == modeloAssistente_->id) escolhido = m;
    // A template with the same id in the loaded list is preferred over the assistant's version;
    // one that is not listed is used as it came.
    modeloSelecionado_ = escolhido ? *escolhido : *modeloAssistente_;
    // An empty list from the assistant is taken as no change, so it cannot wipe the rows the user
    // had collected.
    if (!itensAssistente_.isEmpty()) itens_ = itensAssistente_;
  }
  // Emptied after use so that a later result without a template does not apply the former one
  // again.
  modeloAssistente_.reset();
  itensAssistente_.clear();
  carregarModelos();
  // Only the exact text "impresso" reports a print; another action means the settings were taken
  // over without printing.
  if (acao == QLatin1String("impresso"))
    avisar(QStringLiteral("sucesso"), QStringLiteral("Impressão de etiquetas enviada com sucesso!"));
  else
    avisar(QStringLiteral("info"), QStringLiteral("Configurações de código de barras aplicadas ao lote!"));
  atualizarTela();
}

// ---------------------------------------------------------------- layout

QWidget* EtiquetasScreen::criarCabecalho() {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 8);
  auto* titulos = new QVBoxLayout;
  titulos->setSpacing(2);
  titulos->addWidget(rico(rotuloEt(
      QStringLiteral("<span style='font-size:13px;color:#64748B;'>Produtos &gt; </span>"
                     "<span style='font-size:20px;font-weight:700;color:#0F172A;'>Etiquetas e Impressão</span>"))));
  titulos->addWidget(
      rotuloEt(QStringLiteral("Selecione os produtos, o modelo e as configurações para imprimir ou salvar "
                              "para depois."),
               QStringLiteral("font-size:12px;color:#64748B;")));
  h->addLayout(titulos, 1);
  QPointer<EtiquetasScreen> self(this);
  // The back button exists only when the caller supplied a way back, as a page of the main menu
  // has none.
  if (onBack_) {
    auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), [self] {
      if (self && self->onBack_) self->onBack_();
    });
    voltar->setIconName(QStringLiteral("arrow_back"));
    voltar->setShortcutLabel(QStringLiteral("ESC"));
    h->addWidget(voltar);
  }
  h->addWidget(new AppIconButton(QStringLiteral("keyboard"), QStringLiteral("Atalhos de Teclado (Ctrl+/)"), [self] {
    if (self) AppShortcutsHelpDialog::show(self);
  }));
  auto* guia = AppButton::ghost(QStringLiteral("help_outline"), QStringLiteral("Guia Rápido"), [] {});
  h->addWidget(guia);
  return w;
}

// Builds the fixed frame of the print tab. Parts that depend on data are left as empty layouts for
// the redesenhar methods to fill, while fields the user types in are created here once; if they
// were rebuilt on each redraw they would lose text, cursor and focus.
QWidget* EtiquetasScreen::criarAbaImprimir() {
  QPointer<EtiquetasScreen> self(this);
  auto* aba = new QWidget;
  auto* h = new QHBoxLayout(aba);
  h->setContentsMargins(0, 8, 0, 0);
  auto* esqScroll = new QScrollArea;
  esqScroll->setWidgetResizable(true);
  // in a window narrower than the columns' rows the left one scrolls sideways to them instead of
  // cutting its buttons at the edge
  esqScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  esqScroll->setFrameShape(QFrame::NoFrame);
  auto* esq = new QWidget;
  auto* el = new QVBoxLayout(esq);
  el->setSpacing(12);

  auto* s1 = cartaoEt(QStringLiteral("secaoModelo"));
  secaoModelo_ = new QVBoxLayout(s1);
  el->addWidget(s1);

  auto* s2 = cartaoEt(QStringLiteral("secaoProdutos"));
  auto* s2l = new QVBoxLayout(s2);
  chipsOrigem_ = new QVBoxLayout;
  s2l->addLayout(chipsOrigem_);
  auto* buscaLinha = new QHBoxLayout;
  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("buscaProdutoEtiqueta"));
  busca_->setPlaceholderText(
      QStringLiteral("Buscar produto por nome, código ou código de barras... (F1 / Enter adiciona)"));
  busca_->setMinimumHeight(38);
  AppStyle::semFolgaVertical(busca_);
  // Lets eventFilter see the keys before the field does, which is needed for Tab, arrows and
  // Escape.
  busca_->installEventFilter(this);
  connect(busca_, &QLineEdit::textChanged, this, [self](const QString& t) {
    if (self) self->buscarProdutos(t);
  });
  buscaLinha->addWidget(busca_, 1);
  iconeBusca_ = rotuloEt({}, QStringLiteral("color:#64748B;"));
  iconeBusca_->setFont(MaterialIcons::font(20));
  buscaLinha->addWidget(iconeBusca_);
  auto* adicionar = AppButton::primary(QStringLiteral("Adicionar"), [self] {
    if (self) self->submeterOuAdicionarProduto();
  });
  adicionar->setIconName(QStringLiteral("add"));
  adicionar->setShortcutLabel(QStringLiteral("Enter"));
  buscaLinha->addWidget(adicionar);
  s2l->addLayout(buscaLinha);
  sugestoes_ = new QVBoxLayout;
  sugestoes_->setSpacing(0);
  s2l->addLayout(sugestoes_);
  tabela_ = new QVBoxLayout;
  tabela_->setSpacing(0);
  s2l->addLayout(tabela_);
  auto* rodape = new QHBoxLayout;
  rodape->addStretch(1);
  rodape->addWidget(rotuloEt(QStringLiteral("Aplicar quantidade para todos:"), QStringLiteral("color:#475569;")));
  quantidadeTodos_ = new QLineEdit(QStringLiteral("1"));
  quantidadeTodos_->setObjectName(QStringLiteral("quantidadeParaTodos"));
  quantidadeTodos_->setFixedWidth(56);
  quantidadeTodos_->setAlignment(Qt::AlignCenter);
  rodape->addWidget(quantidadeTodos_);
  rodape->addWidget(AppButton::secondary(QStringLiteral("Aplicar"), [self] {
    if (self) self->aplicarQuantidadeParaTodos(self->quantidadeTodos_->text());
  }));
  // Wrapped in a named widget because redesenharTabela looks it up by this object name to hide it
  // while the list is empty. The name must be the same in both places.
  auto* rodapeW = new QWidget;
  rodapeW->setObjectName(QStringLiteral("rodapeTabela"));
  rodapeW->setLayout(rodape);
  s2l->addWidget(rodapeW);
  el->addWidget(s2);

  auto* s3 = cartaoEt(QStringLiteral("secaoConfiguracoes"));
  configuracoes_ = new QVBoxLayout(s3);
  el->addWidget(s3);

  avisoCodigoSubstituto_ = rotuloEt({}, QStringLiteral("background:#FFF7ED;color:#9A3412;border:1px solid #FDBA74;"
                                                       "border-radius:8px;padding:8px 10px;"));
  avisoCodigoSubstituto_->setObjectName(QStringLiteral("avisoCodigoSubstituto"));
  avisoCodigoSubstituto_->setWordWrap(true);
  // Starts hidden and is shown by atualizarTela when at least one product has a barcode the
  // template cannot use.
  avisoCodigoSubstituto_->setVisible(false);
  el->addWidget(avisoCodigoSubstituto_);

  // the print button on a row of its own under the pair: the three side by side are wider than
  // this column at 1,366 px
  auto* acoes = new QHBoxLayout;
  botaoSalvarDepois_ = AppButton::secondary(QStringLiteral("Salvar para Depois"), [self] {
    if (self) self->salvarParaDepois();
  });
  botaoSalvarDepois_->setIconName(QStringLiteral("save"));
  botaoVisualizarTodas_ = AppButton::secondary(QStringLiteral("Visualizar Todas"), [self] {
    if (self) self->visualizarTodasEtiquetas();
  });
  botaoVisualizarTodas_->setIconName(QStringLiteral("visibility"));
  botaoImprimir_ = AppButton::primary(QString(), [self] {
    if (self) self->executarImpressao();
  });
  botaoImprimir_->setObjectName(QStringLiteral("imprimirEtiquetas"));
  botaoImprimir_->setIconName(QStringLiteral("print"));
  botaoImprimir_->setShortcutLabel(QStringLiteral("Ctrl+P"));
  botaoImprimir_->setLoadingLabel(QStringLiteral("Enviando ao Spooler..."));
  acoes->addWidget(botaoSalvarDepois_, 1);
  acoes->addWidget(botaoVisualizarTodas_, 1);
  el->addLayout(acoes);
  el->addWidget(botaoImprimir_);
  el->addStretch(1);
  esqScroll->setWidget(esq);
  h->addWidget(esqScroll, 7);

  auto* divisor = new QFrame;
  divisor->setFrameShape(QFrame::VLine);
  divisor->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  h->addWidget(divisor);

  auto* dirScroll = new QScrollArea;
  dirScroll->setWidgetResizable(true);
  dirScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dirScroll->setFrameShape(QFrame::NoFrame);
  auto* dir = new QWidget;
  auto* dl = new QVBoxLayout(dir);
  dl->setSpacing(12);
  auto* pv = cartaoEt(QStringLiteral("painelPreview"));
  preview_ = new QVBoxLayout(pv);
  dl->addWidget(pv);
  auto* rs = cartaoEt(QStringLiteral("cardResumo"));
  resumo_ = new QVBoxLayout(rs);
  dl->addWidget(rs);
  auto* op = cartaoEt(QStringLiteral("cardOpcoesLote"));
  auto* ol = new QVBoxLayout(op);
  auto* salvarLote = new QCheckBox(QStringLiteral("Salvar como lote de impressão"));
  salvarLote->setStyleSheet(QStringLiteral("font-weight:700;"));
  salvarLote->setChecked(true);
  connect(salvarLote, &QCheckBox::toggled, this, [self](bool v) {
    if (!self) return;
    self->salvarComoLote_ = v;
    self->camposLote_->setVisible(v);  // the texts stay and are used either way
  });
  ol->addWidget(salvarLote);
  camposLote_ = new QWidget;
  auto* cl = new QVBoxLayout(camposLote_);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->addWidget(rotuloEt(QStringLiteral("Nome do lote"), QStringLiteral("font-size:11px;color:#64748B;")));
  nomeLote_ = new QLineEdit;
  nomeLote_->setObjectName(QStringLiteral("nomeLote"));
  nomeLote_->setPlaceholderText(QStringLiteral("Ex: Etiquetas - Promoção Semana 1"));
  // Typing updates the member without a redraw. The texts are read only when a batch is built, so
  // the rest of the screen does not need to follow each letter.
  connect(nomeLote_, &QLineEdit::textChanged, this, [self](const QString& t) {
    if (self) self->nomeLoteTexto_ = t;
  });
  cl->addWidget(nomeLote_);
  cl->addWidget(rotuloEt(QStringLiteral("Observações (opcional)"), QStringLiteral("font-size:11px;color:#64748B;")));
  observacoes_ = new QTextEdit;
  observacoes_->setPlaceholderText(QStringLiteral("Ex: Etiquetas da promoção de arroz e café."));
  observacoes_->setFixedHeight(56);
  connect(observacoes_, &QTextEdit::textChanged, this, [self] {
    if (self) self->observacoesTexto_ = self->observacoes_->toPlainText();
  });
  cl->addWidget(observacoes_);
  ol->addWidget(camposLote_);
  dl->addWidget(op);
  dl->addStretch(1);
  dirScroll->setWidget(dir);
  h->addWidget(dirScroll, 5);

  // the keys work wherever the focus is in the window (the menu, the header)
  AppScreenShortcutActions teclas;
  teclas.onSearch = AppAction([self] {
    if (self) self->busca_->setFocus();
  });
  teclas.onPrint = AppAction([self] {
    // Repeats the button's own conditions, because a shortcut does not go through the button and
    // would otherwise work while it is disabled.
    if (self && !self->imprimindo_ && !self->itens_.isEmpty()) self->executarImpressao();
  });
  teclas.onBack = AppAction([self] {
    if (!self) return;
    // the search's suggestions close first, as the field itself does
    if (!self->sugestoesBusca_.vazias()) {
      self->sugestoesBusca_.limpar();
      self->atualizarTela();
      return;
    }
    // While the editor is open, Escape must not leave the page underneath it; the editor asks
    // about unsaved changes itself.
    if (self->onBack_ && !self->editor_) self->onBack_();
  });
  new AppScreenShortcuts(this, std::move(teclas));
  return aba;
}

// Gives the search field its own handling of Enter, Tab, arrows and Escape. Each press can arrive
// twice: first as ShortcutOverride, where the field may claim the key, and then as KeyPress, where
// the action happens.
bool EtiquetasScreen::eventFilter(QObject* obj, QEvent* event) {
  if (obj == busca_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto* k = static_cast<QKeyEvent*>(event);
    const bool comSugestoes = !sugestoesBusca_.vazias();
    const int tecla = k->key();
    const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Tab;
    // Accepting this event tells Qt to deliver the key to the field instead of firing a shortcut.
    // Escape is claimed only while suggestions are open; with none open it goes to the screen's
    // back action.
    if (event->type() == QEvent::ShortcutOverride) {
      // the field's own keys win over the screen's shortcuts
      if ((tecla == Qt::Key_Escape && comSugestoes) || enter) {
        event->accept();
        return false;
      }
      return false;
    }
    // Held keys are left to the field's normal behaviour, so holding Down does not race through
    // the suggestions. Tab is the exception, because its normal behaviour would move the focus out
    // of the field.
    if (k->isAutoRepeat() && tecla != Qt::Key_Tab) return false;
    if (comSugestoes && tecla == Qt::Key_Down) {
      // Moves the highlight only; the product is added when Enter follows. The same list drives
      // the highlight drawn in redesenharSugestoes.
      sugestoesBusca_.mover(1);
      atualizarTela();
      return true;
    }
    if (comSugestoes && tecla == Qt::Key_Up) {
      sugestoesBusca_.mover(-1);
      atualizarTela();
      return true;
    }
    if (comSugestoes && tecla == Qt::Key_Escape) {
      sugestoesBusca_.limpar();
      atualizarTela();
      return true;
    }
    if (enter) {
      // A repeat of a held Tab is swallowed here without submitting again, so one long press adds
      // one product.
      if (k->isAutoRepeat()) return true;
      submeterOuAdicionarProduto();
      return true;  // Tab never moves the focus away
    }
  }
  return QWidget::eventFilter(obj, event);
}

void EtiquetasScreen::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

// Rebuilds the variable parts of all three tabs from the members. Call it after each change of
// state that should be visible. Widgets inside these parts are destroyed each time, so no pointer
// to them may be kept, and a row position captured by a button is valid only until the next call.
void EtiquetasScreen::atualizarTela() {
  // Covers a call that comes before the tabs exist.
  if (!abas_ || !secaoModelo_) return;
  if (editor_) return;
  redesenharSecaoModelo();
  redesenharSugestoes();
  redesenharTabela();
  redesenharConfiguracoes();
  redesenharPreview();
  redesenharResumo();
  redesenharModelos();
  redesenharHistorico();
  iconeBusca_->setText(
      MaterialIcons::glyph(buscando_ ? QStringLiteral("hourglass_top") : QStringLiteral("qr_code_scanner")));
  botaoSalvarDepois_->setActionEnabled(!salvandoLote_);
  botaoSalvarDepois_->setLoading(salvandoLote_);
  botaoVisualizarTodas_->setActionEnabled(!itens_.isEmpty());
  const QStringList substitutos = produtosComCodigoSubstituto();
  // Tells the user before printing that these labels will carry the internal code instead of the
  // product's barcode, with one product per line.
  avisoCodigoSubstituto_->setText(
      substitutos.isEmpty() ? QString()
                            : QStringLiteral("O código de barras destes produtos não é válido para o modelo; a "
                                             "etiqueta sairá com o código interno em Code 128:\n• ") +
                                  substitutos.join(QStringLiteral("\n• ")));
  avisoCodigoSubstituto_->setVisible(!substitutos.isEmpty());
  botaoImprimir_->setLabel(textoBotaoImprimir());
  botaoImprimir_->setLoading(imprimindo_);
  botaoImprimir_->setActionEnabled(!imprimindo_ && !itens_.isEmpty());
  // The badge on the history tab is replaced on each redraw. The old one is taken off the tab bar
  // first and then deleted later, so the bar never refers to a deleted widget; with no pending
  // batch the tab is left without one.
  if (QWidget* pill = abas_->tabBar()->tabButton(2, QTabBar::RightSide)) {
    abas_->tabBar()->setTabButton(2, QTabBar::RightSide, nullptr);
    pill->deleteLater();
  }
  if (totalLotesPendentes_ >= 1) {
    auto* pill = rotuloEt(QString::number(totalLotesPendentes_),
                          QStringLiteral("background:#F97316;color:white;border-radius:8px;padding:0 6px;"
                                         "font-size:11px;font-weight:700;"));
    abas_->tabBar()->setTabButton(2, QTabBar::RightSide, pill);
  }
}

namespace {
QLabel* circuloEt(int n) {
  auto* l = rotuloEt(QString::number(n), QStringLiteral("background:#2563EB;color:white;border-radius:12px;"
                                                        "font-weight:700;"));
  l->setFixedSize(24, 24);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// The section's actions go under its title so that a narrow column never cuts them.
QWidget* cabecalhoSecaoEt(int n, const QString& titulo, const QString& linha, QWidget* direita = nullptr) {
  // The number in the circle, the title and one line of explanation, used by the three sections on
  // the left. The explanation wraps, so a narrow column grows in height and not in width.
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  auto* h = new QHBoxLayout;
  h->addWidget(circuloEt(n), 0, Qt::AlignTop);
  auto* t = new QVBoxLayout;
  t->setSpacing(0);
  t->addWidget(rotuloEt(titulo, QStringLiteral("font-size:15px;font-weight:700;color:#0F172A;")));
  auto* l = rotuloEt(linha, QStringLiteral("font-size:12px;color:#64748B;"));
  l->setWordWrap(true);
  t->addWidget(l);
  h->addLayout(t, 1);
  v->addLayout(h);
  if (direita) v->addWidget(direita, 0, Qt::AlignLeft);
  return w;
}

// A drawing of the kind of label (not of its elements).
QPixmap miniaturaEt(const EtiquetaModeloModel& m, QSize tam, bool hero) {
  // Paints the small template picture shown in the combo box and, larger, in the active template
  // card. hero selects the stronger border and rounder corners of the larger one. The result
  // depends on nomeMiniatura, size, columns and the flag, not on the template's own elements.
  QPixmap px(tam);
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  const QString tipo = EtiquetasScreen::nomeMiniatura(m);
  p.setPen(QPen(QColor(hero ? "#64748B" : "#CBD5E1"), hero ? 2 : 1));
  p.setBrush(QColor(tipo == QLatin1String("a4") ? "#F8FAFC" : "#F1F5F9"));
  p.drawRoundedRect(QRectF(1, 1, tam.width() - 2, tam.height() - 2), hero ? 8 : 4, hero ? 8 : 4);
  // Draws a decorative barcode that fills the given width. The nine bars add up to 9.8 units and
  // the eight gaps to 5.4, together 15.2; in a box 30.4 pixels wide one unit is 2 pixels, so the
  // first bar is 2 and the third 3.2 pixels wide. It encodes nothing.
  auto barras = [&p](QRectF r) {
    static const double larg[] = {1, 0.7, 1.6, 0.8, 1.4, 0.7, 1.8, 0.8, 1};
    static const double esp[] = {0.6, 0.8, 0.6, 1, 0.5, 0.8, 0.6, 0.5};
    double total = 0;
    for (double v : larg) total += v;
    for (double v : esp) total += v;
    const double k = r.width() / total;
    double x = r.left();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#0F172A"));
    for (int i = 0; i < 9; ++i) {
      p.drawRect(QRectF(x, r.top(), larg[i] * k, r.height()));
      x += larg[i] * k + (i < 8 ? esp[i] * k : 0);
    }
  };
  // The drawing area lies 6 pixels inside the border on each side: the 48 x 28 icon leaves 36 x
  // 16, the 110 x 66 card image 98 x 54.
  const QRectF in(6, 6, tam.width() - 12, tam.height() - 12);
  const int n = std::max(1, m.columns);
  // One small label for drawings with several columns: a name line, bars and a price mark at the
  // lower right, red for promotions and green otherwise.
  auto celula = [&](QRectF c, bool promo) {
    p.setPen(QPen(QColor("#CBD5E1"), 1));
    p.setBrush(Qt::white);
    p.drawRect(c);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#94A3B8"));
    p.drawRect(QRectF(c.left() + 2, c.top() + 2, c.width() * 0.7, 2));
    barras(QRectF(c.left() + 2, c.top() + 6, c.width() * 0.6, c.height() * 0.4));
    p.setBrush(QColor(promo ? "#DC2626" : "#16A34A"));
    p.drawRect(QRectF(c.right() - c.width() * 0.35, c.bottom() - 5, c.width() * 0.3, 3));
  };
  // A sheet is drawn as a heading line and a grid of six rows by the template's column count. The
  // six rows are fixed and say nothing about how many labels really fit on the page.
  if (tipo == QLatin1String("a4")) {
    p.setBrush(QColor("#94A3B8"));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(in.left(), in.top(), in.width() * 0.5, 2));
    const double w = in.width() / n;
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < 6; ++r) {
        const QRectF cel(in.left() + c * w + 1, in.top() + 5 + r * (in.height() - 5) / 6, w - 2,
                         (in.height() - 5) / 6 - 1);
        p.setBrush(Qt::white);
        p.drawRect(cel);
        p.setBrush(QColor("#94A3B8"));
        p.drawRect(QRectF(cel.left() + 1, cel.top() + 1, cel.width() * 0.6, 1));
        p.setBrush(QColor("#16A34A"));
        p.drawRect(QRectF(cel.left() + 1, cel.bottom() - 2, cel.width() * 0.4, 1));
      }
  } else if (tipo.startsWith(QLatin1String("multi"))) {
    // The width is shared equally and each cell gives up one pixel on both sides. Three columns in
    // the 36-pixel icon get 12 pixels each and are drawn 10 wide.
    const double w = in.width() / n;
    for (int c = 0; c < n; ++c)
      celula(QRectF(in.left() + c * w + 1, in.top(), w - 2, in.height()), tipo.contains("promo"));
  } else {
    // Single labels share one basic drawing. Promotions and shelf labels add a coloured band on
    // top, red with "OFERTA" or amber without text.
    if (tipo == QLatin1String("promocao") || tipo == QLatin1String("gondola")) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(tipo == QLatin1String("promocao") ? "#DC2626" : "#F59E0B"));
      p.drawRect(QRectF(in.left(), in.top(), in.width(), in.height() * 0.22));
      if (tipo == QLatin1String("promocao")) {
        p.setPen(Qt::white);
        QFont f = p.font();
        // The text size follows the picture but never goes below 6 pixels, since the small icon
        // would otherwise ask for a size of 2 and become unreadable.
        f.setPixelSize(std::max(6, static_cast<int>(in.height() * 0.16)));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(in.left(), in.top(), in.width(), in.height() * 0.22), Qt::AlignCenter,
                   QStringLiteral("OFERTA"));
      }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#334155"));
    p.drawRect(QRectF(in.left(), in.top() + in.height() * 0.3, in.width() * 0.6, 3));
    barras(QRectF(in.left(), in.top() + in.height() * 0.45, in.width() * 0.55, in.height() * 0.4));
    // Only the colours of the price box tell the highlighted standard label from the plain one:
    // green on light green instead of dark grey on grey.
    const bool destaque = tipo == QLatin1String("padrao-destaque");
    p.setBrush(QColor(destaque ? "#DCFCE7" : (tipo == QLatin1String("promocao") ? "#DC2626" : "#E2E8F0")));
    const QRectF preco(in.left() + in.width() * 0.62, in.top() + in.height() * 0.45, in.width() * 0.36,
                       in.height() * 0.4);
    p.drawRoundedRect(preco, 2, 2);
    p.setPen(QColor(destaque ? "#16A34A" : (tipo == QLatin1String("promocao") ? "#FFFFFF" : "#334155")));
    QFont f = p.font();
    f.setPixelSize(std::max(6, static_cast<int>(preco.height() * 0.45)));
    f.setBold(true);
    p.setFont(f);
    p.drawText(preco, Qt::AlignCenter,
               tipo == QLatin1String("rolo") ? QStringLiteral("R$ 9,99") : QStringLiteral("R$"));
  }
  return px;
}
}  // namespace

// Rebuilds section 1: the template list, the edit and preview buttons, and the card of the active
// template with its column buttons. Without a template the card is left out and the two buttons
// are disabled.
void EtiquetasScreen::redesenharSecaoModelo() {
  limparEt(secaoModelo_);
  QPointer<EtiquetasScreen> self(this);
  auto* assistente = AppButton::secondary(QStringLiteral("Assistente Código de Barras (2 Colunas, A4...)"), [self] {
    if (self) self->abrirModalCodigoBarrasEspecializado();
  });
  assistente->setIconName(QStringLiteral("qr_code"));
  secaoModelo_->addWidget(cabecalhoSecaoEt(1, QStringLiteral("Modelo de Etiqueta"),
                                           QStringLiteral("Escolha o modelo que será utilizado na impressão."),
                                           assistente));
  auto* linha = new QHBoxLayout;
  auto* combo = new QComboBox;
  combo->setObjectName(QStringLiteral("comboModelo"));
  combo->setMinimumHeight(40);
  combo->setIconSize(QSize(48, 28));
  // The width follows a fixed number of characters instead of the longest entry, so a long
  // template name does not widen the whole column.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(16);
  // Stays at -1 until an entry with the chosen template's id is found, and -1 shows the combo box
  // without a selection.
  int atual = -1;
  for (int i = 0; i < modelos_.size(); ++i) {
    const EtiquetaModeloModel& m = modelos_.at(i);
    QString col =
        m.columns >= 2 ? QStringLiteral(" • ") + QString::number(m.columns) + QStringLiteral(" Cols") : QString();
    combo->addItem(QIcon(miniaturaEt(m, QSize(48, 28), false)),
                   m.name + QStringLiteral("  [") + mm0Et(m.widthMm) + QStringLiteral("x") + mm0Et(m.heightMm) +
                       QStringLiteral(" mm") + col + QStringLiteral("]"),
                   m.id);
    if (modeloSelecionado_ && m.id == modeloSelecionado_->id) atual = i;
  }
  combo->setCurrentIndex(atual);  // a chosen template no longer listed shows no entry
  // activated reacts to a choice by the user and not to setCurrentIndex. With a signal that reacts
  // to both, the line above would select the template and start another redraw from inside this
  // one.
  connect(combo, &QComboBox::activated, this, [self, combo](int i) {
    if (self) self->selecionarModelo(combo->itemData(i).toString());
  });
  secaoModelo_->addWidget(combo);
  auto* editar = AppButton::secondary(QStringLiteral("Editar Modelo"), [self] {
    if (self && self->modeloSelecionado_) self->abrirEditor(*self->modeloSelecionado_);
  });
  editar->setActionEnabled(modeloSelecionado_.has_value());
  auto* ver = AppButton::secondary(QStringLiteral("Visualizar Modelo"), [self] {
    if (self) self->visualizarTodasEtiquetas();
  });
  ver->setActionEnabled(modeloSelecionado_.has_value());
  linha->addWidget(editar);
  linha->addWidget(ver);
  linha->addStretch(1);
  auto* lw = new QWidget;
  lw->setLayout(linha);
  secaoModelo_->addWidget(lw);
  if (!modeloSelecionado_) return;
  const EtiquetaModeloModel& m = *modeloSelecionado_;
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("cardModeloAtivo"));
  card->setStyleSheet(
      QStringLiteral("#cardModeloAtivo{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* ch = new QHBoxLayout(card);
  auto* img = new QLabel;
  img->setPixmap(miniaturaEt(m, QSize(110, 66), true));
  ch->addWidget(img);
  auto* tv = new QVBoxLayout;
  // The name was typed by a user and goes into rich text, so it is escaped; a "<" in it would
  // otherwise be read as markup.
  tv->addWidget(rico(rotuloEt(
      QStringLiteral("<b>") + m.name.toHtmlEscaped() +
      QStringLiteral("</b>  <span style='background:#DCFCE7;color:#15803D;'>&nbsp;Modelo Ativo&nbsp;</span>"))));
  const int n = std::max(1, m.columns);
  QString desc = mm0Et(m.widthMm) + QStringLiteral(" x ") + mm0Et(m.heightMm) + QStringLiteral(" mm • Bobina com ") +
                 QString::number(n) + QStringLiteral(" Coluna") + (n >= 2 ? QStringLiteral("s") : QString());
  if (m.horizontalGapMm > 0) desc += QStringLiteral(" (Gap: ") + mm1Et(m.horizontalGapMm) + QStringLiteral(" mm)");
  desc += QStringLiteral(" • ") + LabelCodigos::label(m.paperType);
  auto* dl = rotuloEt(desc, QStringLiteral("font-size:12px;color:#475569;"));
  dl->setObjectName(QStringLiteral("descricaoModeloAtivo"));
  tv->addWidget(dl);
  auto* chipsCol = new QHBoxLayout;
  tv->addLayout(chipsCol);
  ch->addLayout(tv, 1);
  chipsCol->addWidget(
      rotuloEt(QStringLiteral("Colunas do Rolo/Folha:"), QStringLiteral("font-size:12px;color:#475569;")));
  // The buttons offer 1 to 5 columns. A template with another count is still used as it is, only
  // no button is highlighted.
  for (int c = 1; c <= 5; ++c) {
    auto* chip = new QPushButton(QString::number(c) + QStringLiteral(" col"));
    const bool sel = m.columns == c;
    chip->setStyleSheet(
        sel ? QStringLiteral("background:#2563EB;color:white;font-weight:700;border-radius:6px;padding:4px 8px;")
            : QStringLiteral("background:white;border:1px solid #CBD5E1;border-radius:6px;padding:4px 8px;"));
    connect(chip, &QPushButton::clicked, this, [self, c] {
      if (self) self->definirColunas(c);
    });
    chipsCol->addWidget(chip);
  }
  chipsCol->addStretch(1);
  secaoModelo_->addWidget(card);
}

// Rebuilds two parts: the header of section 2 with the product origins, and the suggestion list
// under the search field. The field itself lies between them and is not touched, so typing goes on
// undisturbed.
void EtiquetasScreen::redesenharSugestoes() {
  limparEt(chipsOrigem_);
  QPointer<EtiquetasScreen> self(this);
  // section 2 header and the quick sources
  auto* direita = new QWidget;
  auto* dh = new QHBoxLayout(direita);
  dh->setContentsMargins(0, 0, 0, 0);
  dh->addWidget(AppButton::secondary(QStringLiteral("Pegar de Promoção"), [self] {
    if (self) self->abrirModalImportarItensPromocao();
  }));
  auto* precos = AppButton::secondary(
      QStringLiteral("Preços Alterados") +
          (totalPrecosPendentes_ >= 1
               ? QStringLiteral(" (") + QString::number(totalPrecosPendentes_) + QStringLiteral(")")
               : QString()),
      [self] {
        if (self) self->abrirModalPrecosAlteradosNoPeriodo();
      });
  // The pending price count is repeated on this button, in the line below the header and on the
  // first origin button. All three read the same member and drop the number when it is 0.
  if (totalPrecosPendentes_ >= 1) precos->setForegroundColor(QColor(QStringLiteral("#D97706")));
  dh->addWidget(precos);
  dh->addWidget(AppButton::primary(QStringLiteral("Origens dos produtos"), [self] {
    if (self) self->abrirModalSelecaoInteligente(LabelProductSource::priceChange);
  }));
  QString titulo = QStringLiteral("Selecionar Produtos");
  chipsOrigem_->addWidget(
      cabecalhoSecaoEt(2, titulo,
                       QStringLiteral("Adicione produtos manualmente ou a partir de eventos reais do "
                                      "sistema."),
                       direita));
  if (totalPrecosPendentes_ >= 1)
    chipsOrigem_->addWidget(rotuloEt(MaterialIcons::glyph(QStringLiteral("notifications")) + QStringLiteral(" ") +
                                         QString::number(totalPrecosPendentes_) + QStringLiteral(" com preço alterado"),
                                     QStringLiteral("color:#B45309;font-size:12px;font-weight:600;")));
  auto* cw = new QWidget;
  // the origins wrap onto further lines instead of running past the column
  auto* chips = new AppFlowLayout(cw, 6);
  chips->setContentsMargins(0, 0, 0, 0);
  struct Chip {
    QString texto;
    std::function<void()> acao;
  };
  // Each origin has its own action because they do not all lead to the same dialog: changed prices
  // and promotions have dialogs of their own, while the others open the general selection on their
  // origin.
  const QList<Chip> lista = {
      {QStringLiteral("Preços Alterados") +
           (totalPrecosPendentes_ >= 1 ? QStringLiteral(" •") + QString::number(totalPrecosPendentes_) : QString()),
       [self] {
         if (self) self->abrirModalPrecosAlteradosNoPeriodo();
       }},
      {QStringLiteral("Promoções"),
       [self] {
         if (self) self->abrirModalImportarItensPromocao();
       }},
      {QStringLiteral("Entrada de Mercadoria"),
       [self] {
         if (self) self->abrirModalSelecaoInteligente(LabelProductSource::purchaseEntry);
       }},
      {QStringLiteral("Por Categoria"),
       [self] {
         if (self) self->abrirModalSelecaoInteligente(LabelProductSource::category);
       }},
      {QStringLiteral("Por Marca"),
       [self] {
         if (self) self->abrirModalSelecaoInteligente(LabelProductSource::brand);
       }},
      {QStringLiteral("Por Fornecedor"),
       [self] {
         if (self) self->abrirModalSelecaoInteligente(LabelProductSource::supplier);
       }},
      {QStringLiteral("Lote / Validade"),
       [self] {
         if (self) self->abrirModalSelecaoInteligente(LabelProductSource::lotExpiry);
       }},
      {QStringLiteral("Produtos Novos"), [self] {
         if (self) self->abrirModalSelecaoInteligente(LabelProductSource::newProducts);
       }}};
  for (const Chip& c : lista) {
    auto* b = new QPushButton(c.texto);
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:#F1F5F9;border:1px solid #E2E8F0;border-radius:14px;"
                       "padding:4px 10px;color:#1E293B;}"));
    connect(b, &QPushButton::clicked, this, c.acao);
    chips->addWidget(b);
  }
  chipsOrigem_->addWidget(cw);

  limparEt(sugestoes_);
  for (int i = 0; i < sugestoesBusca_.itens().size(); ++i) {
    const ProdutoModel& p = sugestoesBusca_.itens().at(i);
    auto* b = new QPushButton;
    // The row chosen with the arrow keys gets a blue background. The highlight lives in
    // sugestoesBusca_, so it survives this rebuild.
    b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:6px 10px;border:none;border-bottom:1px solid "
                                    "#E2E8F0;background:%1;}")
                         .arg(i == sugestoesBusca_.destacado() ? QStringLiteral("#EFF6FF") : QStringLiteral("white")));
    QString info = QStringLiteral("Cód: ") + p.codigoInterno;
    if (p.codigoBarras && !p.codigoBarras->isEmpty()) info += QStringLiteral(" • ") + *p.codigoBarras;
    const QString est = MaskUtils::formatarQuantidade(p.estoque, 2, true);
    // One button with two lines: name and promotion mark above, codes, price and stock below. A
    // product without a unit shows "UN".
    b->setText(p.descricao + (p.isPromocaoAtiva() ? QStringLiteral("  [PROMOÇÃO]") : QString()) + QStringLiteral("\n") +
               info + QStringLiteral("    ") + CurrencyFormatter::formatCentavos(p.precoVendaCentavos) +
               QStringLiteral("  Est: ") + est + QStringLiteral(" ") +
               (p.unidade.isEmpty() ? QStringLiteral("UN") : p.unidade));
    // The product is captured by value. aoAdicionar empties the suggestion list while it is still
    // using the product, so a reference into that list would be left dangling.
    connect(b, &QPushButton::clicked, this, [self, p] {
      if (self) self->aoAdicionar(p);
    });
    sugestoes_->addWidget(b);
  }
}

// Rebuilds the table of products to print, or an invitation to add some when the list is empty.
// The buttons capture the row's position, which is right because the rows are rebuilt after each
// change to the list.
void EtiquetasScreen::redesenharTabela() {
  limparEt(tabela_);
  QPointer<EtiquetasScreen> self(this);
  // Applying one quantity to all rows makes no sense without rows. The footer was built once in
  // criarAbaImprimir, so it is hidden here and not rebuilt.
  if (QWidget* rodape = findChild<QWidget*>(QStringLiteral("rodapeTabela"))) rodape->setVisible(!itens_.isEmpty());
  if (itens_.isEmpty()) {
    auto* vazio = new QWidget;
    auto* v = new QVBoxLayout(vazio);
    auto* ic = rotuloEt(MaterialIcons::glyph(QStringLiteral("print")), QStringLiteral("color:#94A3B8;"));
    ic->setFont(MaterialIcons::font(36));
    ic->setAlignment(Qt::AlignCenter);
    v->addWidget(ic);
    auto* t1 = rotuloEt(QStringLiteral("Nenhum produto adicionado para impressão"), QStringLiteral("font-weight:700;"));
    t1->setAlignment(Qt::AlignCenter);
    v->addWidget(t1);
    auto* t2 = rotuloEt(QStringLiteral("Busque produtos pelo nome/código acima ou importe em lote das origens abaixo:"),
                        QStringLiteral("color:#64748B;"));
    t2->setAlignment(Qt::AlignCenter);
    v->addWidget(t2);
    auto* bs = new QHBoxLayout;
    bs->addStretch(1);
    bs->addWidget(AppButton::secondary(QStringLiteral("Pegar de Promoção"), [self] {
      if (self) self->abrirModalImportarItensPromocao();
    }));
    bs->addWidget(AppButton::secondary(QStringLiteral("Preços Alterados no Período"), [self] {
      if (self) self->abrirModalPrecosAlteradosNoPeriodo();
    }));
    bs->addWidget(AppButton::secondary(QStringLiteral("Outras Origens"), [self] {
      if (self) self->abrirModalSelecaoInteligente(LabelProductSource::priceChange);
    }));
    bs->addStretch(1);
    v->addLayout(bs);
    tabela_->addWidget(vazio);
    return;
  }
  // Header and product rows go through the same function so that their columns line up; each is a
  // separate layout and nothing else ties their widths together.
  auto linhaGrade = [](QList<QWidget*> cels) {
    auto* w = new QFrame;
    w->setStyleSheet(QStringLiteral("QFrame{border-bottom:1px solid #E2E8F0;}"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(4, 4, 4, 4);
    // Relative widths of the seven cells: tick, name, code, price, stock, quantity, delete. The
    // five flexible ones add up to 120, so the name takes 45 of 120 parts. A call with more than
    // seven cells would read past the array.
    const int pesos[] = {0, 45, 20, 20, 15, 20, 0};
    for (int i = 0; i < cels.size(); ++i) {
      // Cells of weight 0 get a fixed width, which gives the header's empty last cell the same
      // place as the delete button below it.
      if (pesos[i] == 0) cels[i]->setFixedWidth(44);
      h->addWidget(cels[i], pesos[i]);
    }
    return w;
  };
  auto* todos = new QCheckBox;
  todos->setChecked(!itens_.isEmpty() && indicesSelecionados_.size() == itens_.size());
  // clicked is used instead of toggled, so setting the box a line above does not act as a click.
  // The box's new state is ignored too: alternarTodasLinhas decides from the ticks and the redraw
  // shows the result.
  connect(todos, &QCheckBox::clicked, this, [self] {
    if (self) self->alternarTodasLinhas();
  });
  const QString cab = QStringLiteral("font-size:11px;font-weight:700;color:#64748B;border:none;");
  tabela_->addWidget(
      linhaGrade({todos, rotuloEt(QStringLiteral("PRODUTO"), cab), rotuloEt(QStringLiteral("CÓDIGO"), cab),
                  rotuloEt(QStringLiteral("PREÇO VIGENTE"), cab), rotuloEt(QStringLiteral("ESTOQUE"), cab),
                  rotuloEt(QStringLiteral("QTD. ETIQUETAS"), cab), new QWidget}));
  for (int i = 0; i < itens_.size(); ++i) {
    const QVariantMap& d = itens_.at(i).productData;
    auto* marca = new QCheckBox;
    marca->setChecked(indicesSelecionados_.contains(i));
    connect(marca, &QCheckBox::clicked, this, [self, i] {
      if (self) self->alternarSelecaoLinha(i);
    });
    const QString nome = d.value(QStringLiteral("product.name"), QStringLiteral("Produto")).toString();
    // long names wrap instead of widening the table
    auto* nomeL = rico(
        rotuloEt(QStringLiteral("<b>") + nome.toHtmlEscaped() +
                     QStringLiteral("</b><br><span style='color:#64748B;"
                                    "font-size:11px;'>") +
                     d.value(QStringLiteral("product.category"), QStringLiteral("Geral")).toString().toHtmlEscaped() +
                     QStringLiteral("</span>"),
                 QStringLiteral("border:none;")));
    nomeL->setWordWrap(true);
    auto* qtd = new QWidget;
    auto* qh = new QHBoxLayout(qtd);
    qh->setContentsMargins(0, 0, 0, 0);
    auto* menos = new QPushButton(QStringLiteral("−"));
    menos->setFixedWidth(26);
    // At 1 the button is disabled, matching the lower limit in alterarQuantidade.
    menos->setEnabled(itens_.at(i).quantity > 1);
    connect(menos, &QPushButton::clicked, this, [self, i] {
      if (self) self->alterarQuantidade(i, -1);
    });
    auto* campo = new QLineEdit(QString::number(itens_.at(i).quantity));
    campo->setObjectName(QStringLiteral("quantidadeLinha"));
    campo->setFixedWidth(44);
    campo->setAlignment(Qt::AlignCenter);
    // editingFinished also fires when the focus merely leaves the field. The comparison skips the
    // redraw when nothing was changed, and value(i) reads a row that has meanwhile disappeared
    // without failing; definirQuantidade then ignores the position.
    connect(campo, &QLineEdit::editingFinished, this, [self, i, campo] {
      if (self && campo->text() != QString::number(self->itens_.value(i).quantity))
        self->definirQuantidade(i, campo->text());
    });
    auto* mais = new QPushButton(QStringLiteral("+"));
    mais->setFixedWidth(26);
    connect(mais, &QPushButton::clicked, this, [self, i] {
      if (self) self->alterarQuantidade(i, +1);
    });
    qh->addWidget(menos);
    qh->addWidget(campo);
    qh->addWidget(mais);
    auto* excluir = new AppIconButton(QStringLiteral("delete_outline"), QStringLiteral("Excluir item"), [self, i] {
      if (self) self->removerLinha(i);
    });
    const QString cel = QStringLiteral("border:none;");
    tabela_->addWidget(linhaGrade(
        {marca, nomeL, rotuloEt(codigoDaLinhaEt(d), cel),
         rotuloEt(d.value(QStringLiteral("product.sale_price")).toString(),
                  QStringLiteral("border:none;font-weight:700;color:#15803D;")),
         rotuloEt(d.value(QStringLiteral("product.stock"), QStringLiteral("—")).toString(), cel), qtd, excluir}));
  }
  auto* resumo = new QHBoxLayout;
  resumo->addWidget(rotuloEt(QString::number(itens_.size()) + QStringLiteral(" produtos selecionados"),
                             QStringLiteral("color:#475569;")));
  // The remove button is present only while something is ticked, so it cannot be pressed without
  // effect.
  if (!indicesSelecionados_.isEmpty())
    resumo->addWidget(AppButton::danger(QStringLiteral("Remover selecionados"), [self] {
      if (self) self->removerSelecionados();
    }));
  resumo->addStretch(1);
  auto* rw = new QWidget;
  rw->setLayout(resumo);
  tabela_->addWidget(rw);
}

// Rebuilds section 3 with printer, copies, paper handling and the option boxes. The values come
// from the members, so a rebuild keeps the user's choices although the controls are new.
void EtiquetasScreen::redesenharConfiguracoes() {
  limparEt(configuracoes_);
  QPointer<EtiquetasScreen> self(this);
  configuracoes_->addWidget(cabecalhoSecaoEt(3, QStringLiteral("Configurações de Impressão"),
                                             QStringLiteral("Defina a impressora e as opções de impressão.")));
  auto* l1 = new QHBoxLayout;
  auto* cI = new QVBoxLayout;
  cI->addWidget(rotuloEt(QStringLiteral("Impressora"), QStringLiteral("font-size:11px;color:#64748B;")));
  auto* imp = new QComboBox;
  imp->setObjectName(QStringLiteral("comboImpressora"));
  imp->addItems(impressoras_);
  imp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  imp->setMinimumContentsLength(12);
  // A chosen printer that is not in the list shows the first entry instead, or nothing when the
  // list is empty. This affects the display only; impressoraSelecionada_ changes when the user
  // picks an entry or the printers are read again.
  imp->setCurrentIndex(impressoras_.contains(impressoraSelecionada_)
                           ? static_cast<int>(impressoras_.indexOf(impressoraSelecionada_))
                           : (impressoras_.isEmpty() ? -1 : 0));
  connect(imp, &QComboBox::activated, this, [self, imp](int i) {
    if (self) self->setImpressora(imp->itemText(i));
  });
  cI->addWidget(imp);
  l1->addLayout(cI, 1);
  l1->addWidget(new AppIconButton(QStringLiteral("refresh"), QStringLiteral("Recarregar impressoras"),
                                  [self] {
                                    if (self) self->carregarImpressoras();
                                  }),
                0, Qt::AlignBottom);
  l1->addWidget(AppButton::secondary(QStringLiteral("Testar Impressora"),
                                     [self] {
                                       if (self)
                                         self->avisar(QStringLiteral("info"),
                                                      QStringLiteral("Testando comunicação com ") +
                                                          self->impressoraSelecionada_ + QStringLiteral("..."));
                                     }),
                0, Qt::AlignBottom);
  auto* cC = new QVBoxLayout;
  cC->addWidget(rotuloEt(QStringLiteral("Cópias por etiqueta"), QStringLiteral("font-size:11px;color:#64748B;")));
  auto* ch = new QHBoxLayout;
  auto* menos = new AppIconButton(QStringLiteral("remove"), QStringLiteral("Diminuir cópias"), [self] {
    if (self && self->copiasPorEtiqueta_ >= 2) self->setCopiasPorEtiqueta(self->copiasPorEtiqueta_ - 1);
  });
  menos->setObjectName(QStringLiteral("diminuirCopias"));
  // Both this state and the test inside the click handler stop at 2, so the number of copies never
  // drops below 1.
  menos->setEnabled(copiasPorEtiqueta_ >= 2);
  ch->addWidget(menos);
  ch->addWidget(rotuloEt(QString::number(copiasPorEtiqueta_), QStringLiteral("font-weight:700;font-size:15px;")));
  ch->addWidget(new AppIconButton(QStringLiteral("add"), QStringLiteral("Aumentar cópias"), [self] {
    if (self) self->setCopiasPorEtiqueta(self->copiasPorEtiqueta_ + 1);
  }));
  ch->addStretch(1);
  cC->addLayout(ch);
  auto* w1 = new QWidget;
  w1->setLayout(l1);
  configuracoes_->addWidget(w1);
  auto* wc = new QWidget;
  wc->setLayout(cC);
  configuracoes_->addWidget(wc);
  // Feed and cut apply to paper on a roll, so the two lists are offered only for roll and label
  // printer templates and stay away for sheets.
  if (modeloSelecionado_ && (modeloSelecionado_->paperType == LabelPaperType::thermalRoll ||
                             modeloSelecionado_->paperType == LabelPaperType::labelPrinter)) {
    auto* l2 = new QHBoxLayout;
    auto* tp = new QComboBox;
    tp->setObjectName(QStringLiteral("comboTipoPapel"));
    // The list fixes the order of the entries and is captured by the handler, which turns the
    // position picked back into the mode. Entries must therefore be added to this list and not to
    // the combo box alone.
    const QList<LabelFeedMode> feeds = {LabelFeedMode::gapLabel, LabelFeedMode::continuous, LabelFeedMode::sheet};
    for (LabelFeedMode f : feeds) tp->addItem(LabelCodigos::label(f));
    // Shows the mode chosen on this screen, or the template's own while none was chosen. A mode
    // missing from the list gives -1 and leaves the box without a selection.
    tp->setCurrentIndex(static_cast<int>(feeds.indexOf(modoAlimentacao_.value_or(modeloSelecionado_->feedMode))));
    connect(tp, &QComboBox::activated, this, [self, feeds](int i) {
      if (self) self->setModoAlimentacao(feeds.value(i));
    });
    auto* corte = new QComboBox;
    corte->setObjectName(QStringLiteral("comboCorte"));
    const QList<LabelCutMode> cortes = {LabelCutMode::none, LabelCutMode::perLabel, LabelCutMode::afterAll};
    for (LabelCutMode c : cortes) corte->addItem(LabelCodigos::label(c));
    // Works like the feed mode: the choice on this screen goes first, and modeloParaDespacho
    // applies the same preference when the job is sent.
    corte->setCurrentIndex(static_cast<int>(cortes.indexOf(modoCorte_.value_or(modeloSelecionado_->cutMode))));
    connect(corte, &QComboBox::activated, this, [self, cortes](int i) {
      if (self) self->setModoCorte(cortes.value(i));
    });
    auto* a = new QVBoxLayout;
    a->addWidget(rotuloEt(QStringLiteral("Tipo de Papel"), QStringLiteral("font-size:11px;color:#64748B;")));
    a->addWidget(tp);
    auto* b = new QVBoxLayout;
    b->addWidget(rotuloEt(QStringLiteral("Corte do Papel"), QStringLiteral("font-size:11px;color:#64748B;")));
    b->addWidget(corte);
    l2->addLayout(a, 1);
    l2->addLayout(b, 1);
    auto* w2 = new QWidget;
    w2->setLayout(l2);
    configuracoes_->addWidget(w2);
  }
  auto* w3 = new QWidget;
  auto* l3 = new AppFlowLayout(w3, 12);
  l3->setContentsMargins(0, 0, 0, 0);
  // Pairs a text with a pointer to one of the screen's bool members, so that the three boxes can
  // be made in one loop. A further option needs only one more entry.
  struct Op {
    QString t;
    bool EtiquetasScreen::*f;
  };
  for (const Op& o : {Op{QStringLiteral("Mostrar borda de corte"), &EtiquetasScreen::mostrarBordaCorte_},
                      Op{QStringLiteral("Imprimir data e hora"), &EtiquetasScreen::imprimirDataHora_},
                      Op{QStringLiteral("Imprimir logo da empresa"), &EtiquetasScreen::imprimirLogo_}}) {
    auto* c = new QCheckBox(o.t);
    c->setChecked(this->*o.f);
    auto f = o.f;
    // Writes the flag without a redraw, since the box already shows its new state and nothing else
    // in view depends on it. The pointer is copied first because the loop variable is gone when
    // the click comes.
    connect(c, &QCheckBox::toggled, this, [self, f](bool v) {
      if (self) self->*f = v;
    });
    l3->addWidget(c);
  }
  configuracoes_->addWidget(w3);
}

// Rebuilds the preview with its page buttons. It draws the strip that paginaPreview points at,
// with the same renderer for one column and for several, so what is seen keeps the real neighbours
// and gaps.
void EtiquetasScreen::redesenharPreview() {
  limparEt(preview_);
  QPointer<EtiquetasScreen> self(this);
  const int n = colunasDeEt(modeloSelecionado_);
  const QList<QVariantMap> etiquetas = listaDeEtiquetasEt(itens_);
  auto* cab = new QHBoxLayout;
  auto* t = new QVBoxLayout;
  // the title and its line wrap beside the page buttons: the column is narrower than them at 1,366 px
  auto* titulo = rotuloEt(
      n == 1 ? QStringLiteral("Pré-visualização da Etiqueta")
             : QStringLiteral("Pré-visualização da Bobina (") + QString::number(n) + QStringLiteral(" Colunas)"),
      QStringLiteral("font-size:15px;font-weight:700;"));
  titulo->setWordWrap(true);
  t->addWidget(titulo);
  auto* linha = rotuloEt(n == 1 ? QStringLiteral("Visualização real com dados do produto selecionado.")
                                : QStringLiteral("Visualização da carreira física com as ") + QString::number(n) +
                                      QStringLiteral(" colunas lado a lado."),
                         QStringLiteral("font-size:12px;color:#64748B;"));
  linha->setWordWrap(true);
  t->addWidget(linha);
  cab->addLayout(t, 1);
  const int p = paginaPreview();
  const int P = totalPaginasPreview();
  // The page buttons appear from two pages on. P is at least 1 even for an empty list, so the
  // first test states the empty case openly.
  if (!etiquetas.isEmpty() && P >= 2) {
    auto* ant =
        new AppIconButton(QStringLiteral("chevron_left"),
                          n == 1 ? QStringLiteral("Etiqueta anterior") : QStringLiteral("Carreira anterior"), [self] {
                            if (self) self->irParaPagina(-1);
                          });
    ant->setEnabled(p > 0);
    auto* prox =
        new AppIconButton(QStringLiteral("chevron_right"),
                          n == 1 ? QStringLiteral("Próxima etiqueta") : QStringLiteral("Próxima carreira"), [self] {
                            if (self) self->irParaPagina(+1);
                          });
    // The last page is P - 1 because pages are counted from 0; only the text shown between the
    // buttons adds 1.
    prox->setEnabled(p < P - 1);
    cab->addWidget(ant);
    cab->addWidget(rotuloEt(textoContadorPreview()));
    cab->addWidget(prox);
  }
  auto* cw = new QWidget;
  cw->setLayout(cab);
  preview_->addWidget(cw);
  auto* caixa = new QLabel;
  caixa->setObjectName(QStringLiteral("caixaPreview"));
  caixa->setFixedHeight(230);
  caixa->setAlignment(Qt::AlignCenter);
  caixa->setStyleSheet(QStringLiteral("background:#F1F5F9;border-radius:8px;color:#64748B;"));
  // Two things can be missing, and each has its own text: first the template, then the products.
  // The drawing is attempted only when both are there.
  if (!modeloSelecionado_) {
    caixa->setText(QStringLiteral("Selecione um modelo"));
  } else if (etiquetas.isEmpty()) {
    caixa->setText(QStringLiteral("Adicione um produto para visualizar o preview fiel."));
  } else {
    QList<std::optional<QVariantMap>> linha;
    // Takes the n labels of the page. With 7 labels and 3 columns, page 2 starts at 6 and gets one
    // label; places 7 and 8 do not exist and are passed as empty.
    for (int k = 0; k < n; ++k) {
      const int idx = p * n + k;
      linha << (idx < etiquetas.size() ? std::optional<QVariantMap>(etiquetas.at(idx)) : std::nullopt);
    }
    QPixmap px = QPixmap::fromImage(EtiquetaRenderService::buildCarreiraPreview(linha, true, *modeloSelecionado_));
    // Shrinks the picture to fit 420 x 220 with its proportions kept. A strip of 840 x 220 is
    // halved to 420 x 110, as the width is the tighter limit; a picture that already fits keeps
    // its size.
    if (px.width() > 420 || px.height() > 220)
      px = px.scaled(QSize(420, 220), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    caixa->setPixmap(px);
  }
  preview_->addWidget(caixa);
  if (modeloSelecionado_) {
    const EtiquetaModeloModel& m = *modeloSelecionado_;
    QString linha = mm0Et(m.widthMm) + QStringLiteral(" x ") + mm0Et(m.heightMm) + QStringLiteral(" mm • ");
    if (n >= 2)
      linha += QStringLiteral("Bobina com ") + QString::number(n) + QStringLiteral(" Colunas (Gap ") +
               mm1Et(m.horizontalGapMm) + QStringLiteral("mm) • ");
    linha += LabelCodigos::label(m.paperType);
    auto* l = rotuloEt(linha, QStringLiteral("font-size:12px;color:#64748B;"));
    l->setAlignment(Qt::AlignCenter);
    preview_->addWidget(l);
  }
}

// Rebuilds the summary card from resumoImpressao, so that the card shows the same figures that
// other code can read there.
void EtiquetasScreen::redesenharResumo() {
  limparEt(resumo_);
  resumo_->addWidget(
      rotuloEt(MaterialIcons::glyph(QStringLiteral("description")) + QStringLiteral(" Resumo da Impressão"),
               QStringLiteral("font-size:15px;font-weight:700;")));
  auto* g = new QHBoxLayout;
  auto* c1 = new QVBoxLayout;
  auto* c2 = new QVBoxLayout;
  const auto pares = resumoImpressao();
  for (int i = 0; i < pares.size(); ++i) {
    // The first three pairs go left and the other four right; adding a pair at the front of the
    // list moves one across.
    QVBoxLayout* c = i < 3 ? c1 : c2;
    c->addWidget(rotuloEt(pares.at(i).first, QStringLiteral("font-size:11px;color:#64748B;")));
    auto* v = rotuloEt(pares.at(i).second, QStringLiteral("font-weight:700;color:#0F172A;"));
    // Template and printer names are shown literally; a name with angle brackets must not be taken
    // for rich text.
    v->setTextFormat(Qt::PlainText);
    c->addWidget(v);
  }
  c1->addStretch(1);
  c2->addStretch(1);
  g->addLayout(c1, 1);
  g->addLayout(c2, 1);
  auto* w = new QWidget;
  w->setLayout(g);
  resumo_->addWidget(w);
}

// Builds the frame of the templates tab. The search field is made once and keeps its focus while
// the list under it is rebuilt on each letter.
QWidget* EtiquetasScreen::criarAbaModelos() {
  QPointer<EtiquetasScreen> self(this);
  auto* aba = new QWidget;
  auto* v = new QVBoxLayout(aba);
  auto* topo = new QHBoxLayout;
  buscaModeloCampo_ = new QLineEdit;
  buscaModeloCampo_->setPlaceholderText(QStringLiteral("Filtrar modelos de etiquetas..."));
  // textEdited leaves out changes made by code, which is why setBuscaModelo may write to the field
  // without being called again.
  connect(buscaModeloCampo_, &QLineEdit::textEdited, this, [self](const QString& t) {
    if (self) self->setBuscaModelo(t);
  });
  topo->addWidget(buscaModeloCampo_, 1);
  topo->addWidget(AppButton::secondary(QStringLiteral("Assistente Código de Barras"), [self] {
    if (self) self->abrirModalCodigoBarrasEspecializado();
  }));
  topo->addWidget(AppButton::primary(QStringLiteral("Novo Modelo"), [self] {
    if (self) self->abrirNovoModelo();
  }));
  v->addLayout(topo);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* conteudo = new QWidget;
  listaModelos_ = new QVBoxLayout(conteudo);
  listaModelos_->setSpacing(0);
  scroll->setWidget(conteudo);
  v->addWidget(scroll, 1);
  return aba;
}

// Rebuilds the filter buttons and the template list. The buttons are rebuilt as well because their
// colours show which filter is on.
void EtiquetasScreen::redesenharModelos() {
  limparEt(listaModelos_);
  QPointer<EtiquetasScreen> self(this);
  auto* chips = new QHBoxLayout;
  const QList<std::pair<QString, std::optional<LabelPaperType>>> filtros = {
      {QStringLiteral("Todos os Tipos"), std::nullopt},
      {QStringLiteral("Folhas A4 / A5"), LabelPaperType::a4},
      {QStringLiteral("Impressora Térmica"), LabelPaperType::labelPrinter},
      {QStringLiteral("Bobina Térmica"), LabelPaperType::thermalRoll}};
  for (const auto& [texto, tipo] : filtros) {
    auto* b = new QPushButton(texto);
    const bool marcado = tipo == filtroTipoPapel_;
    b->setStyleSheet(
        marcado ? QStringLiteral("background:#2563EB;color:white;border-radius:12px;padding:4px 10px;")
                : QStringLiteral("background:#F1F5F9;border:1px solid #E2E8F0;border-radius:12px;padding:4px 10px;"));
    auto t = tipo;
    // Clicking the filter that is already on switches it off, and so does the button for all
    // types; both pass no value.
    connect(b, &QPushButton::clicked, this, [self, t, marcado] {
      if (self) self->setFiltroTipoPapel(marcado || !t ? std::nullopt : t);
    });
    chips->addWidget(b);
  }
  chips->addStretch(1);
  auto* cw = new QWidget;
  cw->setLayout(chips);
  listaModelos_->addWidget(cw);
  // The filter buttons stay visible during a load, while the list is replaced by the text. The
  // callback of carregarModelos clears the flag even after an error, so the old list comes back.
  if (carregandoModelos_) {
    listaModelos_->addWidget(rotuloEt(QStringLiteral("Carregando modelos..."), QStringLiteral("color:#64748B;")));
    listaModelos_->addStretch(1);
    return;
  }
  for (const EtiquetaModeloModel& m : modelosFiltrados()) {
    auto* linha = new QFrame;
    linha->setObjectName(QStringLiteral("linhaModelo"));
    linha->setStyleSheet(QStringLiteral("#linhaModelo{border-bottom:1px solid #E2E8F0;}"));
    auto* h = new QHBoxLayout(linha);
    // Sheets get a document icon and the other papers a label icon, following the same A4 and A5
    // grouping as the filter.
    const bool folha = m.paperType == LabelPaperType::a4 || m.paperType == LabelPaperType::a5;
    auto* badge = new QVBoxLayout;
    auto* ic = rotuloEt(MaterialIcons::glyph(folha ? QStringLiteral("description") : QStringLiteral("label")),
                        QStringLiteral("color:#2563EB;"));
    ic->setFont(MaterialIcons::font(20));
    badge->addWidget(ic, 0, Qt::AlignCenter);
    badge->addWidget(
        rotuloEt(mm0Et(m.widthMm) + QStringLiteral("x") + mm0Et(m.heightMm), QStringLiteral("font-size:10px;")));
    h->addLayout(badge);
    auto* t = new QVBoxLayout;
    // the name and its line wrap: a long description would widen the list past the window
    auto* nome = rotuloEt(m.name, QStringLiteral("font-weight:700;"));
    // Names and descriptions are typed by users and shown as plain text, so characters such as "<"
    // appear as written.
    nome->setTextFormat(Qt::PlainText);
    nome->setWordWrap(true);
    t->addWidget(nome);
    QString sub = LabelCodigos::label(m.paperType) + QStringLiteral(" • ") + QString::number(m.elements.size()) +
                  QStringLiteral(" elementos");
    if (m.description && !m.description->isEmpty()) sub += QStringLiteral(" • ") + *m.description;
    auto* subL = rotuloEt(sub, QStringLiteral("font-size:12px;color:#64748B;"));
    subL->setTextFormat(Qt::PlainText);
    subL->setWordWrap(true);
    t->addWidget(subL);
    h->addLayout(t, 1);
    // The buttons capture the template by value. A reload replaces modelos_ while a question about
    // this template may still be open.
    h->addWidget(new AppIconButton(QStringLiteral("edit"), QStringLiteral("Editar modelo"), [self, m] {
      if (self) self->abrirEditor(m);
    }));
    h->addWidget(new AppIconButton(QStringLiteral("content_copy"), QStringLiteral("Duplicar modelo"), [self, m] {
      if (self) self->duplicarModeloNaLista(m);
    }));
    // System templates get no deactivate button; they can still be edited and duplicated.
    if (!m.isSystem) {
      auto* inativar =
          new AppIconButton(QStringLiteral("delete_outline"), QStringLiteral("Inativar modelo"), [self, m] {
            if (self) self->inativarModelo(m);
          });
      inativar->setObjectName(QStringLiteral("inativarModelo"));
      h->addWidget(inativar);
    }
    listaModelos_->addWidget(linha);
  }
  listaModelos_->addStretch(1);
}

// Builds the frame of the history tab: a title with a refresh button and an empty scrolling column
// that redesenharHistorico fills.
QWidget* EtiquetasScreen::criarAbaHistorico() {
  QPointer<EtiquetasScreen> self(this);
  auto* aba = new QWidget;
  auto* v = new QVBoxLayout(aba);
  auto* topo = new QHBoxLayout;
  topo->addWidget(rotuloEt(QStringLiteral("Fila de Impressão & Histórico de Lotes"),
                           QStringLiteral("font-size:15px;font-weight:700;")),
                  1);
  topo->addWidget(new AppIconButton(QStringLiteral("refresh"), QStringLiteral("Atualizar histórico"), [self] {
    if (self) self->carregarHistorico();
  }));
  v->addLayout(topo);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* conteudo = new QWidget;
  historico_ = new QVBoxLayout(conteudo);
  historico_->setSpacing(0);
  scroll->setWidget(conteudo);
  v->addWidget(scroll, 1);
  return aba;
}

// Rebuilds the filter buttons and one row for each batch that passes the filter, with its status,
// its actions and, if opened, its items.
void EtiquetasScreen::redesenharHistorico() {
  limparEt(historico_);
  QPointer<EtiquetasScreen> self(this);
  auto* chips = new QHBoxLayout;
  // The second text of each pair is the code that lotesFiltrados compares, so a new filter needs
  // an entry here and a branch there.
  const QList<std::pair<QString, QString>> filtros = {
      {QStringLiteral("Todos"), QStringLiteral("TODOS")},
      {QStringLiteral("Aguardando Impressão"), QStringLiteral("PENDING")},
      {QStringLiteral("Enviados / Impressos"), QStringLiteral("PRINTED")},
      {QStringLiteral("Com Erro"), QStringLiteral("ERROR")},
      {QStringLiteral("Cancelados"), QStringLiteral("CANCELED")}};
  for (const auto& [texto, codigo] : filtros) {
    QString t = texto;
    // This number and the badge on the tab come from the same count, which is read separately from
    // the batch list in carregarHistorico.
    if (codigo == QLatin1String("PENDING") && totalLotesPendentes_ >= 1)
      t += QStringLiteral("  ●") + QString::number(totalLotesPendentes_);
    auto* b = new QPushButton(t);
    const bool sel = filtroHistorico_ == codigo;
    b->setStyleSheet(
        sel ? QStringLiteral("background:#2563EB;color:white;border-radius:12px;padding:4px 10px;")
            : QStringLiteral("background:#F1F5F9;border:1px solid #E2E8F0;border-radius:12px;padding:4px 10px;"));
    const QString c = codigo;
    connect(b, &QPushButton::clicked, this, [self, c] {
      if (self) self->setFiltroHistorico(c);
    });
    chips->addWidget(b);
  }
  chips->addStretch(1);
  auto* cw = new QWidget;
  cw->setLayout(chips);
  historico_->addWidget(cw);
  // The loading text is limited to the first load. On a refresh the batches already shown stay in
  // view until the new ones arrive, unlike the templates tab.
  if (carregandoHistorico_ && lotes_.isEmpty()) {
    historico_->addWidget(rotuloEt(QStringLiteral("Carregando histórico..."), QStringLiteral("color:#64748B;")));
    historico_->addStretch(1);
    return;
  }
  const QList<EtiquetaLoteModel> lista = lotesFiltrados();
  if (lista.isEmpty()) {
    // Tells an empty history apart from a filter without matches, so the user knows whether
    // changing the filter can help.
    auto* l = rotuloEt(lotes_.isEmpty() ? QStringLiteral("Nenhum lote de impressão salvo ainda.")
                                        : QStringLiteral("Nenhum lote encontrado com o filtro selecionado."),
                       QStringLiteral("color:#64748B;padding:24px;"));
    l->setAlignment(Qt::AlignCenter);
    historico_->addWidget(l);
    historico_->addStretch(1);
    return;
  }
  for (const EtiquetaLoteModel& lote : lista) {
    auto* linha = new QFrame;
    linha->setObjectName(QStringLiteral("linhaLote"));
    linha->setStyleSheet(QStringLiteral("#linhaLote{border-bottom:1px solid #E2E8F0;}"));
    auto* lv = new QVBoxLayout(linha);
    auto* h = new QHBoxLayout;
    struct Cor {
      const char* fg;
      const char* bg;
      const char* icone;
    };
    // The grey start values serve the statuses without a case of their own, such as canceled. The
    // three texts are string constants, so keeping bare pointers to them is fine.
    Cor cor{"#64748B", "#F1F5F9", "label_outline"};
    switch (lote.status) {
      case LabelBatchStatus::pending:
        cor = {"#D97706", "#FEF3C7", "schedule"};
        break;
      case LabelBatchStatus::ready:
        cor = {"#2563EB", "#DBEAFE", "label_outline"};
        break;
      case LabelBatchStatus::partiallyPrinted:
        // Partly printed shares the printed colours, as it shares the filter, but keeps the
        // neutral icon; the check mark is kept for complete batches.
        cor = {"#0F172A", "#DCFCE7", "label_outline"};
        break;
      case LabelBatchStatus::printed:
        cor = {"#0F172A", "#DCFCE7", "check"};
        break;
      case LabelBatchStatus::error:
        cor = {"#DC2626", "#FEE2E2", "error"};
        break;
      default:
        break;
    }
    auto* ic = rotuloEt(MaterialIcons::glyph(QString::fromLatin1(cor.icone)),
                        QStringLiteral("color:%1;background:%2;border-radius:16px;")
                            .arg(QString::fromLatin1(cor.fg), QString::fromLatin1(cor.bg)));
    ic->setFont(MaterialIcons::font(18));
    ic->setFixedSize(32, 32);
    ic->setAlignment(Qt::AlignCenter);
    h->addWidget(ic);
    auto* t = new QVBoxLayout;
    // The batch name is escaped because it sits inside markup; the line with the notes below uses
    // a plain text label instead and needs no escaping.
    t->addWidget(
        rico(rotuloEt(QStringLiteral("<b>") + lote.name.toHtmlEscaped() +
                      QStringLiteral("</b> <span style='color:%1;background:%2;font-size:11px;font-weight:700;'>&nbsp;")
                          .arg(QString::fromLatin1(cor.fg), QString::fromLatin1(cor.bg)) +
                      LabelCodigos::label(lote.status) + QStringLiteral("&nbsp;</span>"))));
    QString info = QStringLiteral("Criado em: ") + DateFormatter::formatDateTime(lote.createdAt) +
                   QStringLiteral(" • ") + QString::number(lote.totalProducts) + QStringLiteral(" produto(s) • ") +
                   QString::number(lote.totalLabels) + QStringLiteral(" etiqueta(s)");
    if (lote.notes && !lote.notes->isEmpty()) info += QStringLiteral(" • Obs: ") + *lote.notes;
    auto* infoL = rotuloEt(info, QStringLiteral("font-size:12px;color:#64748B;"));
    infoL->setTextFormat(Qt::PlainText);
    t->addWidget(infoL);
    h->addLayout(t, 1);
    // Pending and ready batches are still open and are the only ones with a cancel button. A
    // failed batch offers a retry and the remaining statuses a reprint.
    const bool aberto = lote.status == LabelBatchStatus::pending || lote.status == LabelBatchStatus::ready;
    if (aberto) {
      h->addWidget(AppButton::primary(QStringLiteral("Abrir Lote"), [self, lote] {
        if (self) self->abrirLoteParaEdicao(lote);
      }));
      h->addWidget(new AppIconButton(QStringLiteral("cancel"), QStringLiteral("Cancelar lote"), [self, lote] {
        if (self) self->cancelarLote(lote);
      }));
    } else if (lote.status == LabelBatchStatus::error) {
      // Retry and reprint do not send anything by themselves. They load the batch into the print
      // tab like the open button, where the user checks it and presses print.
      h->addWidget(AppButton::primary(QStringLiteral("Tentar Novamente"), [self, lote] {
        if (self) self->abrirLoteParaEdicao(lote);
      }));
    } else {
      h->addWidget(AppButton::secondary(QStringLiteral("Reimprimir"), [self, lote] {
        if (self) self->abrirLoteParaEdicao(lote);
      }));
    }
    // Opened rows are remembered by batch id and not by position, so they stay open after a
    // redraw, a reload or a change of filter.
    const bool expandido = lotesExpandidos_.contains(lote.id);
    const QString id = lote.id;
    h->addWidget(new AppIconButton(expandido ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                   expandido ? QStringLiteral("Ocultar itens") : QStringLiteral("Ver itens do lote"),
                                   [self, id] {
                                     if (!self) return;
                                     // Removing returns false when the batch was closed, and it is
                                     // then added; one line covers opening and closing.
                                     if (!self->lotesExpandidos_.remove(id)) self->lotesExpandidos_.insert(id);
                                     self->atualizarTela();
                                   }));
    lv->addLayout(h);
    // A batch loaded without items shows no panel, even when it is marked as open.
    if (expandido && !lote.items.isEmpty()) {
      auto* painel = new QFrame;
      painel->setStyleSheet(QStringLiteral("background:#F8FAFC;border-radius:6px;"));
      auto* pl = new QVBoxLayout(painel);
      pl->addWidget(rotuloEt(QStringLiteral("ITENS DESTE LOTE:"),
                             QStringLiteral("font-size:11px;font-weight:700;color:#64748B;")));
      for (const EtiquetaLoteItemModel& it : lote.items) {
        // Name and price come from the snapshot, so the list shows what was saved with the batch
        // and not today's price. A missing price is left out instead of showing as an empty gap.
        const QString preco = it.snapshot.value(QStringLiteral("product.sale_price")).toString();
        auto* l = rotuloEt(QStringLiteral("• ") +
                           it.snapshot.value(QStringLiteral("product.name"), QStringLiteral("Produto")).toString() +
                           (preco.isEmpty() ? QString() : QStringLiteral("   ") + preco) + QStringLiteral("   [") +
                           QString::number(it.quantityRequested) + QStringLiteral(" un]"));
        l->setTextFormat(Qt::PlainText);
        pl->addWidget(l);
      }
      lv->addWidget(painel);
    }
    historico_->addWidget(linha);
  }
  // The stretch at the end keeps the rows together at the top when they do not fill the height.
  historico_->addStretch(1);
}
