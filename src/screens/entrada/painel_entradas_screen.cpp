/*
 * Shows the goods-entry processes of one company: counters per stage, filter tabs, a search field
 * and a table whose rows lead to the next step of each note. State lives in a few members (filter,
 * search text, selected row, last list and counters), and a change to the filter or search goes
 * through carregarDados, which reads the repository and then has reconstruir build the whole page
 * again from those members. Moving the selection only rebuilds, without reading. Work on a note
 * happens in pages or dialogs opened from here, which get a callback that reloads the panel.
 */
#include "screens/entrada/painel_entradas_screen.h"

#include "core/app_exception.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/widgets/app_dialog.h"
#include "repositories/pre_entrada_repository.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/entrada/entrada_ui.h"
#include "services/compras/pre_entrada_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_flow_layout.h"
#include "widgets/page/app_page_header.h"

#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QList<QPair<QString, QString>>& pnAbas() {
  static const QList<QPair<QString, QString>> a = {
      {QStringLiteral("TODOS"), QStringLiteral("Todas as Entradas")},
      {QStringLiteral("AGUARDANDO_MERCADORIA"), QStringLiteral("Aguardando Mercadoria")},
      {QStringLiteral("AGUARDANDO_CONFERENCIA"), QStringLiteral("Aguard. Conferência")},
      {QStringLiteral("EM_CONFERENCIA"), QStringLiteral("Em Conferência")},
      {QStringLiteral("CONFERENCIA_COM_DIVERGENCIA"), QStringLiteral("Divergências")},
      {QStringLiteral("AGUARDANDO_CLASSIFICACAO"), QStringLiteral("Classificação")},
      {QStringLiteral("PRONTA_PARA_ENTRADA"), QStringLiteral("Prontas")},
      {QStringLiteral("ENTRADA_CONCLUIDA"), QStringLiteral("Concluídas")}};
  return a;
}

}  // namespace

// Gives only the caption of a row's button; a click or ENTER hands the whole pre-entry to
// abrirEtapa, which does not look at this text. Statuses that share a caption are grouped, and one
// without a case of its own falls to "Classificar NF-e", so a status added later gets that text
// without a compile error.
QString PainelEntradasScreen::acaoDoStatus(StatusPreEntrada s) {
  switch (s) {
    case StatusPreEntrada::importada:
    case StatusPreEntrada::aguardandoMercadoria:
      return QStringLiteral("Receber / Iniciar");
    case StatusPreEntrada::aguardandoConferencia:
      return QStringLiteral("Iniciar Conferência");
    case StatusPreEntrada::emConferencia:
      return QStringLiteral("Continuar Conferência");
    case StatusPreEntrada::conferenciaComDivergencia:
      return QStringLiteral("Resolver Divergências");
    case StatusPreEntrada::aguardandoAprovacao:
      return QStringLiteral("Aprovar / Classificar");
    case StatusPreEntrada::prontaParaEntrada:
    case StatusPreEntrada::classificada:
      return QStringLiteral("Finalizar Estoque");
    case StatusPreEntrada::entradaParcial:
    case StatusPreEntrada::entradaConcluida:
    case StatusPreEntrada::processada:
      return QStringLiteral("Ver Detalhes");
    case StatusPreEntrada::cancelada:
      return QStringLiteral("Ver Cancelamento");
    default:
      return QStringLiteral("Classificar NF-e");
  }
}

PainelEntradasScreen::PainelEntradasScreen(EntradaDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("PainelEntradasScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("PainelEntradasScreen{background:#F1F5F9;}"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  AppScreenShortcutActions a;
  a.onNew = [this] { abrirImportarNfe(); };
  // The range test matters with an empty list: selecionado_ is then 0 and lista_[0] would be out
  // of bounds.
  a.onEdit = [this] {
    if (selecionado_ >= 0 && selecionado_ < lista_.size()) abrirEtapa(lista_[selecionado_]);
  };
  a.onRefresh = [this] { carregarDados(); };
  a.onBack = [this] { tratarVoltarOuLimpar(); };
  new AppScreenShortcuts(this, a);
  // The list keys hold the panel through a QPointer, so lambdas called after it is destroyed
  // answer 0 or do nothing instead of reading freed members.
  QPointer<PainelEntradasScreen> self(this);
  EntradaUi::ListaPorTeclado teclas;
  teclas.quantos = [self] { return self ? static_cast<int>(self->lista_.size()) : 0; };
  teclas.selecionado = [self] { return self ? self->selecionado_ : 0; };
  // Redraws from the list already in memory, without a query. The highlight, the "(ENTER)" mark
  // and the button emphasis are fixed when the rows are built, so a new selection needs
  // reconstruir to show.
  teclas.selecionar = [self](int i) {
    if (!self) return;
    self->selecionado_ = i;
    self->reconstruir();
  };
  teclas.abrir = [self](int i) {
    if (self && i >= 0 && i < self->lista_.size()) self->abrirEtapa(self->lista_.at(i));
  };
  EntradaUi::teclasDaLista(this, teclas);
  // The first load runs at once, with whatever empresaId() answers now, and gives the panel its
  // first content. The callback handed to deps_ on the next line repeats the same load when it is
  // called.
  carregarDados();
  deps_.lerAoConhecerLoja(this, {}, [this] { carregarDados(); });
}

PainelEntradasScreen::~PainelEntradasScreen() = default;

// Reads counters and list for the current filter and search, then rebuilds the page in either
// case. A failure is only logged, so the user keeps seeing the previous data, or an empty table if
// the first load failed.
void PainelEntradasScreen::carregarDados() {
  try {
    PreEntradaRepository repo(SyncOutboxPort::padrao());
    const QString empresa = deps_.empresaId();
    // Both queries fill locals before a member is touched: if the second one throws, contadores_
    // and lista_ still belong to the same earlier load.
    const auto contadores = repo.obterContadoresKpi(empresa);
    const auto lista =
        repo.listarPorEmpresa(empresa, filtro_ == QLatin1String("TODOS") ? QString() : filtro_, busca_.trimmed(), 100);
    contadores_ = contadores;
    lista_ = lista;
    // The selection is a position, not a note, so after a reload it may rest on another note. It
    // is pulled back when the list shrinks: row 4 selected and 3 notes returned gives 2; an empty
    // list gives max(0, -1) = 0. The cast gives std::max two values of the same type.
    if (selecionado_ >= lista_.size()) selecionado_ = std::max(0, int(lista_.size()) - 1);
  } catch (const std::exception& e) {
    qWarning().noquote() << "Erro ao carregar dados do painel: " + QString::fromUtf8(e.what());
  }
  reconstruir();
}

void PainelEntradasScreen::setFiltro(const QString& chave) {
  filtro_ = chave;
  carregarDados();
}

// Keeps the text as typed, because reconstruir writes it back into the new search field; only the
// query gets it trimmed.
void PainelEntradasScreen::setBusca(const QString& texto) {
  busca_ = texto;
  carregarDados();
}

// The callback can arrive after this panel has been destroyed, so it reloads through a QPointer
// rather than through `this`.
void PainelEntradasScreen::abrirEtapa(const PreEntradaModel& pre) {
  QPointer<PainelEntradasScreen> self(this);
  abrirEtapaEntrada(this, pre, [self] {
    if (self) self->carregarDados();
  });
}

void PainelEntradasScreen::abrirImportarNfe() {
  QPointer<PainelEntradasScreen> self(this);
  abrirImportacaoNfe(this, {}, [self] {
    if (self) self->carregarDados();
  });
}

void PainelEntradasScreen::tratarVoltarOuLimpar() {
  if (!busca_.isEmpty()) {
    busca_.clear();
    filtro_ = QStringLiteral("TODOS");
    carregarDados();
    return;
  }
  if (deps_.onVoltar) deps_.onVoltar();
}

// Returns null, after a warning with the reason, when the service refuses to discard this
// pre-entry. Otherwise it builds the dialog; the discard itself happens in the handler of the
// confirm button, not in the body of this method.
QWidget* PainelEntradasScreen::pedirDescarte(const PreEntradaModel& pre) {
  if (const auto recusa = PreEntradaService::recusaDescarte(pre)) {
    showBlurredPopup(this, *recusa, QStringLiteral("Descarte Não Permitido"), PopupType::warning);
    return nullptr;
  }
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  // The four values go in through one arg() call, which replaces all the markers in a single pass.
  // With chained calls, a supplier name containing "%3" would be taken for a marker by the next
  // one.
  auto* texto = EntradaUi::rotulo(
      QStringLiteral("A NF-e %1 de %2 (%3) foi apontada como: %4.\n\nDescartar a importação a guarda no histórico "
                     "como cancelada, com o motivo, e libera a chave de acesso para importar o arquivo autêntico. "
                     "Nada de estoque nem de contas a pagar foi lançado por ela.")
          .arg(pre.numeroNfe, pre.fornecedorNomeExibicao(), EntradaUi::moeda(pre.valorTotalCentavos),
               PreEntradaService::textoSituacaoFiscal(pre.statusFiscalNfe)));
  texto->setWordWrap(true);
  // The text includes a supplier name taken from stored data. By default QLabel guesses whether a
  // text is rich, so a name with tags would be rendered as markup; plain text shows it literally.
  texto->setTextFormat(Qt::PlainText);
  v->addWidget(texto);
  AppTextField::Options fo;
  fo.label = QStringLiteral("Motivo do descarte");
  fo.hint = QStringLiteral("Ex.: XML falso, diferente do autorizado pela SEFAZ");
  fo.isRequired = true;
  fo.autofocus = true;
  fo.maxLength = 255;
  auto* motivo = new AppTextField(fo);
  motivo->setObjectName(QStringLiteral("motivoDescarte"));
  v->addWidget(motivo);
  auto* nao = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* sim = AppButton::danger(QStringLiteral("Descartar importação"), {});
  sim->setObjectName(QStringLiteral("confirmarDescarte"));
  AppDialog::Options o;
  o.actions = {nao, sim};
  o.maxWidth = 560;
  auto* d = new AppDialog(this, QStringLiteral("Descartar Importação da NF-e"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoDescarte"));
  QPointer<AppDialog> pd(d);
  QPointer<PainelEntradasScreen> self(this);
  nao->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  // Copies the id and the number, because `pre` is a reference that may be gone by the time the
  // button is pressed: from a table row it refers to the copy held by that row's button, which the
  // reload replaces.
  sim->setOnPressed([pd, self, motivo, id = pre.id, numero = pre.numeroNfe] {
    if (!self || !pd) return;
    try {
      // The reason is passed on as typed, with no test here. An AppException brings its own
      // message to the field; another standard exception goes to the log and the field gets a
      // fixed text. Both paths return, so the dialog closes only after a discard that went
      // through.
      PreEntradaService::instance().descartarImportacao(id, motivo->text(), self->deps_.usuarioId(),
                                                        self->deps_.usuarioNome());
    } catch (const AppException& e) {
      // the dialog stays with what was typed; the refusal under the field
      motivo->setErrorText(e.mensagem());
      return;
    } catch (const std::exception& e) {
      qWarning().noquote() << "Erro ao descartar a importação: " + QString::fromUtf8(e.what());
      motivo->setErrorText(
          QStringLiteral("Não foi possível descartar a importação agora. Nada foi alterado; tente "
                         "de novo."));
      return;
    }
    // Closing first and reloading next means the success message appears over a list that already
    // reflects the discard.
    pd->accept();
    self->carregarDados();
    showBlurredPopup(self,
                     QStringLiteral("A importação da NF-e %1 foi descartada e sua chave de acesso está livre: "
                                    "importe agora o arquivo autêntico.")
                         .arg(numero),
                     QStringLiteral("Importação Descartada"), PopupType::success);
  });
  d->openOver();
  return d;
}

// Builds the whole page again from the members and swaps it for the old one. Widgets do not
// survive a call, so pointers to them must not be kept across it; what has to last, such as the
// search text or the selection, belongs in a member.
void PainelEntradasScreen::reconstruir() {
  // the keys keep their place over the part built again (a page over it closed, a load finished)
  const int lugarDasTeclas = conteudo_ ? AppKeyboardNavigation::focusRank(this) : -1;
  if (conteudo_) {
    conteudo_->hide();
    conteudo_->setParent(nullptr);  // out of findChild's reach until it goes
    // Deferred on purpose: a rebuild is often started by a button inside this very content, such
    // as a tab or "Atualizar", and deleting it at once would destroy the button while its click
    // handler is still running.
    conteudo_->deleteLater();
  }
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 16, 20, 16);
  v->setSpacing(12);
  AppPageHeader::Options ho;
  ho.title = QStringLiteral("Painel de Entradas de Mercadorias");
  ho.subtitle = QStringLiteral("Estoque • Entrada de Mercadorias • Visão Geral");
  // Set only when there is somewhere to go back to. The ESC shortcut is registered regardless, so
  // it can still clear a search on a panel without onVoltar.
  if (deps_.onVoltar) ho.onBack = [this] { tratarVoltarOuLimpar(); };
  auto* at = AppButton::secondary(QStringLiteral("Atualizar (F5)"), [this] { carregarDados(); });
  at->setIconName(QStringLiteral("refresh"));
  QPointer<PainelEntradasScreen> self(this);
  auto* hist = AppButton::secondary(QStringLiteral("Histórico"), [this, self] {
    abrirHistoricoEntradas(this, [self] {
      if (self) self->carregarDados();
    });
  });
  hist->setObjectName(QStringLiteral("botaoHistorico"));
  hist->setIconName(QStringLiteral("history"));
  auto* imp = AppButton::primary(QStringLiteral("Importar NF-e (F2)"), [this] { abrirImportarNfe(); });
  imp->setObjectName(QStringLiteral("botaoImportarNfe"));
  imp->setIconName(QStringLiteral("file_upload"));
  ho.extraActions = {at, hist, imp};
  v->addWidget(new AppPageHeader(ho));
  v->addWidget(EntradaUi::cinza(QStringLiteral("FLUXO OPERACIONAL DE ENTRADAS"), 11));
  auto* ch = new QHBoxLayout;
  const QList<std::tuple<QString, QString, QString, QColor>> cards = {
      {QStringLiteral("Aguard. Chegada"), QStringLiteral("Carga a caminho"), QStringLiteral("AGUARDANDO_MERCADORIA"),
       EntradaUi::kAzul},
      {QStringLiteral("Aguard. Conferência"), QStringLiteral("Chegou no pátio"),
       QStringLiteral("AGUARDANDO_CONFERENCIA"), EntradaUi::kAmbar},
      {QStringLiteral("Em Conferência"), QStringLiteral("Bipando itens"), QStringLiteral("EM_CONFERENCIA"),
       EntradaUi::kAzul},
      {QStringLiteral("Divergências"), QStringLiteral("Requer aprovação"),
       QStringLiteral("CONFERENCIA_COM_DIVERGENCIA"), EntradaUi::kVermelho},
      {QStringLiteral("Aguard. Classificação"), QStringLiteral("Custos e vínculos"),
       QStringLiteral("AGUARDANDO_CLASSIFICACAO"), EntradaUi::kAzul},
      {QStringLiteral("Prontas p/ Entrada"), QStringLiteral("Liberadas"), QStringLiteral("PRONTA_PARA_ENTRADA"),
       QColor(0x15, 0x80, 0x3D)},
      {QStringLiteral("Concluídas"), QStringLiteral("Estoque atualizado"), QStringLiteral("ENTRADA_CONCLUIDA"),
       EntradaUi::kVerde}};
  for (const auto& [t, s, chave, cor] : cards) {
    auto* f = EntradaUi::painel(cor, QStringLiteral("contador_") + chave);
    auto* fv = new QVBoxLayout(f);
    fv->addWidget(EntradaUi::rotulo(t, QStringLiteral("font-size:11px; font-weight:600; color:#475569;")));
    auto* l = EntradaUi::rotulo(QString::number(contadores_.value(chave, 0)),
                                QStringLiteral("font-size:22px; font-weight:800; color:%1;").arg(cor.name()));
    l->setObjectName(QStringLiteral("valor_") + chave);
    fv->addWidget(l);
    fv->addWidget(EntradaUi::cinza(s, 11));
    ch->addWidget(f);
  }
  v->addLayout(ch);
  // the tabs wrap where the width is short: squeezed in one line they cut their names at 1366 px
  auto* abasHost = new QWidget;
  auto* abas = new AppFlowLayout(abasHost, 8);
  for (const auto& [chave, r] : pnAbas()) {
    const int n = chave == QLatin1String("TODOS") ? lista_.size() : contadores_.value(chave, 0);
    // The key is copied into the lambda under a new name: a structured binding cannot be captured
    // directly before C++20.
    auto* b = new AppButton(r + QStringLiteral("  %1").arg(n), [this, c = chave] { setFiltro(c); });
    b->setObjectName(QStringLiteral("aba_") + chave);
    b->setButtonSize(AppButtonSize::small);
    b->setEmphasis(filtro_ == chave ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
    abas->addWidget(b);
  }
  v->addWidget(abasHost);
  AppSearchField::Options so;
  so.hint = QStringLiteral("Pesquisar por número da nota, chave de acesso, fornecedor ou CNPJ... (F1)");
  // Queued, because setBusca rebuilds the page and discards the field whose handler is still
  // running. The text is captured by value for that later call, and with `this` as context the
  // call is dropped if the panel is destroyed first.
  so.onSubmitted = [this](const QString& t) {
    QMetaObject::invokeMethod(
        this,
        [this, t] {
          // The focus moves after the search, not before: reconstruir puts the keys back at their
          // former place, which would be the search field again.
          setBusca(t);
          setFocus(Qt::OtherFocusReason);  // Enter searches and hands the keys to the list
        },
        Qt::QueuedConnection);
  };
  // Gives the focus to the panel itself, where teclasDaLista was installed, so the next arrows
  // move the selection. With no rows the keys stay in the field.
  so.onArrowDown = [this] {
    if (!lista_.isEmpty()) setFocus(Qt::OtherFocusReason);
  };
  so.onClear = [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Assigned directly instead of through setFiltro, so that clearing both filter and
          // search costs one load and not two.
          filtro_ = QStringLiteral("TODOS");
          setBusca({});
        },
        Qt::QueuedConnection);
  };
  auto* busca = new AppSearchField(so);
  busca->setText(busca_);
  v->addWidget(busca);
  auto* dicas = new QHBoxLayout;
  for (const auto& [k, d] :
       QList<QPair<QString, QString>>{{QStringLiteral("↑/↓"), QStringLiteral("Navegar Linhas")},
                                      {QStringLiteral("ENTER"), QStringLiteral("Abrir Ação / Detalhes")},
                                      {QStringLiteral("F1"), QStringLiteral("Buscar")},
                                      {QStringLiteral("F2"), QStringLiteral("Importar NF-e")},
                                      {QStringLiteral("F5"), QStringLiteral("Atualizar")},
                                      {QStringLiteral("ESC"), QStringLiteral("Voltar / Limpar")}}) {
    dicas->addWidget(EntradaUi::rotulo(
        k, QStringLiteral("background:white; border:1px solid #CBD5E1; border-radius:4px; padding:1px 5px; "
                          "font-family:monospace; font-weight:700; font-size:10px;")));
    dicas->addWidget(EntradaUi::cinza(d, 11));
  }
  dicas->addStretch();
  v->addLayout(dicas);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("listaEntradas"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* l = new QWidget;
  l->setObjectName(QStringLiteral("tabelaPainel"));
  l->setStyleSheet(QStringLiteral("QWidget#tabelaPainel{background:white;}"));
  auto* g = new QGridLayout(l);
  // Will hold the action button of the selected row, for scrolling to it at the end; it stays null
  // when the list is empty.
  QWidget* emFoco = nullptr;
  if (lista_.isEmpty()) {
    auto* t = EntradaUi::titulo(QStringLiteral("Nenhum processo de entrada encontrado"), 15);
    t->setAlignment(Qt::AlignCenter);
    t->setObjectName(QStringLiteral("painelVazio"));
    g->addWidget(t, 0, 0);
    auto* s = EntradaUi::cinza(
        filtro_ == QLatin1String("TODOS")
            ? QStringLiteral("Importe um XML de NF-e para começar o acompanhamento de entrada de mercadorias.")
            : QStringLiteral("Não há registros para o filtro \"") + filtro_ +
                  QStringLiteral("\". Tente outro filtro ou limpe a busca."));
    s->setAlignment(Qt::AlignCenter);
    g->addWidget(s, 1, 0);
    g->addWidget(AppButton::primary(QStringLiteral("Importar NF-e"), [this] { abrirImportarNfe(); }), 2, 0,
                 Qt::AlignCenter);
    g->setRowStretch(3, 1);
  } else {
    const QStringList cols = {QStringLiteral("NF-e / SÉRIE"),       QStringLiteral("FORNECEDOR / EMISSÃO"),
                              QStringLiteral("PREVISÃO / CHEGADA"), QStringLiteral("ITENS"),
                              QStringLiteral("VALOR TOTAL"),        QStringLiteral("SITUAÇÃO DO PROCESSO"),
                              QStringLiteral("PRÓXIMA AÇÃO")};
    for (int c = 0; c < cols.size(); ++c)
      g->addWidget(EntradaUi::rotulo(cols[c], QStringLiteral("font-size:10px; font-weight:700; color:#64748B;")), 0, c);
    for (int i = 0; i < lista_.size(); ++i) {
      const PreEntradaModel& p = lista_[i];
      // Row 0 holds the column captions, so the note at index i sits on grid row i + 1.
      const int r = i + 1;
      const bool sel = i == selecionado_;
      auto* nw = new QWidget;
      auto* nv = new QVBoxLayout(nw);
      nv->setContentsMargins(sel ? 6 : 0, 4, 0, 4);
      if (sel) nw->setStyleSheet(QStringLiteral("QWidget{border-left:4px solid #2563EB;}"));
      nv->addWidget(EntradaUi::rotulo(p.numeroNfe, QStringLiteral("font-weight:700; border:none;")));
      nv->addWidget(EntradaUi::cinza(QStringLiteral("Série ") + p.serie, 10));
      g->addWidget(nw, r, 0);
      auto* fw = new QWidget;
      auto* fv = new QVBoxLayout(fw);
      fv->setContentsMargins(0, 4, 0, 4);
      auto* nome = EntradaUi::rotulo(p.fornecedorNomeExibicao());
      nome->setWordWrap(false);
      fv->addWidget(nome);
      fv->addWidget(EntradaUi::cinza(QStringLiteral("CNPJ: ") + p.fornecedorCnpjCpf.value_or(QStringLiteral("-")) +
                                         QStringLiteral(" • Emitida: ") + EntradaUi::dataCurta(p.dataEmissao),
                                     10));
      g->addWidget(fw, r, 1);
      auto* cw = new QWidget;
      auto* cv = new QVBoxLayout(cw);
      cv->setContentsMargins(0, 4, 0, 4);
      // An actual arrival takes precedence: a note with both dates shows only "Chegou", one with
      // just a forecast shows "Prev". The person responsible is tested separately below and can
      // appear under any of the three texts.
      if (p.dataChegada)
        cv->addWidget(EntradaUi::rotulo(QStringLiteral("Chegou: ") + EntradaUi::dataHora(*p.dataChegada),
                                        QStringLiteral("color:#16A34A;")));
      else if (p.dataPrevisaoChegada)
        cv->addWidget(EntradaUi::rotulo(QStringLiteral("Prev: ") + EntradaUi::dataCurta(*p.dataPrevisaoChegada)));
      else
        cv->addWidget(EntradaUi::cinza(QStringLiteral("Sem previsão")));
      if (p.responsavelChegada) cv->addWidget(EntradaUi::cinza(QStringLiteral("Por: ") + *p.responsavelChegada, 10));
      g->addWidget(cw, r, 2);
      g->addWidget(EntradaUi::rotulo(QStringLiteral("%1 un").arg(p.itens.size())), r, 3);
      g->addWidget(EntradaUi::rotulo(EntradaUi::moeda(p.valorTotalCentavos), QStringLiteral("font-weight:700;")), r, 4);
      g->addWidget(EntradaUi::badge(EntradaUi::rotuloStatus(p.status), EntradaUi::corStatus(p.status)), r, 5);
      // Capturing p by value copies the whole pre-entry, although p is a reference here. The
      // button therefore does not depend on lista_, whose elements are replaced on the next load.
      auto* b = new AppButton(acaoDoStatus(p.status) + (sel ? QStringLiteral(" (ENTER)") : QString()),
                              [this, p] { abrirEtapa(p); });
      b->setObjectName(QStringLiteral("acao_") + p.numeroNfe);
      b->setButtonSize(AppButtonSize::small);
      // The first match wins, so selection outranks status: a note with divergences has a danger
      // button until its row is selected, and then a primary one.
      b->setEmphasis(sel                                                       ? AppButtonEmphasis::primary
                     : p.status == StatusPreEntrada::conferenciaComDivergencia ? AppButtonEmphasis::danger
                     : p.status == StatusPreEntrada::prontaParaEntrada         ? AppButtonEmphasis::primary
                                                                               : AppButtonEmphasis::standard);
      g->addWidget(b, r, 6);
      if (sel) emFoco = b;
      // The same test that opens pedirDescarte, so the button appears only on rows it would not
      // turn away. It sits in column 7, beyond the seven captions of columns 0 to 6.
      if (!PreEntradaService::recusaDescarte(p)) {
        auto* descartar = AppButton::danger(QStringLiteral("Descartar"), [this, p] { pedirDescarte(p); });
        descartar->setObjectName(QStringLiteral("descartar_") + p.numeroNfe);
        descartar->setButtonSize(AppButtonSize::small);
        descartar->setToolTip(QStringLiteral("Descartar a importação desta nota (%1) e liberar a chave de acesso")
                                  .arg(PreEntradaService::textoSituacaoFiscal(p.statusFiscalNfe)));
        g->addWidget(descartar, r, 7);
      }
    }
    g->setColumnStretch(1, 3);
    // An empty row after the last note takes the spare height and keeps the others together at the
    // top. With 3 notes the captions are row 0, the notes rows 1 to 3, and row 4 stretches.
    g->setRowStretch(lista_.size() + 1, 1);
  }
  scroll->setWidget(l);
  v->addWidget(scroll, 1);
  conteudo_ = w;
  raiz_->addWidget(w);
  // Comes after the new content has joined the layout, as does the focus step below, which looks
  // for its place among the panel's current widgets. On the first build the rank is -1, so the
  // focus is left alone.
  EntradaUi::mostrarNaLista(scroll, emFoco);
  if (lugarDasTeclas >= 0) AppKeyboardNavigation::focusAtRank(this, lugarDasTeclas, false);
}
