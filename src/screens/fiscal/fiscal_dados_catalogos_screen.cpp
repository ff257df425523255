/*
 * Shows the state of the local fiscal catalogues and the result of an integrity audit, and lets
 * the staff synchronise the catalogues. A fixed header sits above a scroll area whose page is
 * thrown away and built again from the member fields at each change of state. Loading and
 * synchronising run in the background; their completions check that the screen still exists, store
 * the results in those fields and then rebuild. A successful synchronisation ends by starting a
 * fresh load, so the panels come from data read after the import. The two busy flags decide which
 * buttons work and whether the page shows a notice, a progress bar or the panels.
 */
#include "screens/fiscal/fiscal_dados_catalogos_screen.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "core/database/catalogos/catalogo_importador_service.h"
#include "core/icons/material_icons.h"
#include "core/utils/log.h"
#include "core/utils/plural.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "services/fiscal/rtc_classificacao_service.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page_header.h"

namespace {

// Wrapping is on by default so that long descriptions fit the page width; callers turn it off for
// badges and totals that must stay on one line.
QLabel* rotuloCatalogo(const QString& texto, const QString& estilo, QWidget* pai = nullptr) {
  auto* l = new QLabel(texto, pai);
  l->setStyleSheet(estilo);
  l->setWordWrap(true);
  return l;
}

// The style is tied to the object name because QLabel derives from QFrame: a bare QFrame selector
// would draw the border and rounded corners around the labels inside the card as well. The frame
// is returned without a parent, so the caller has to place it in a layout, which then gives it an
// owner.
QFrame* cartaoCatalogo(const QString& fundo = QStringLiteral("#FFFFFF"),
                       const QString& borda = QStringLiteral("#E2E8F0")) {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("cartao"));
  f->setStyleSheet(
      QStringLiteral("QFrame#cartao { background: %1; border: 1px solid %2; border-radius: 10px; }").arg(fundo, borda));
  return f;
}

// Makes a new line at each call, since a widget can hold only one place in a layout.
QFrame* divisorCatalogo() {
  auto* d = new QFrame;
  d->setFrameShape(QFrame::HLine);
  d->setStyleSheet(QStringLiteral("color: #E2E8F0; background: #E2E8F0; max-height: 1px;"));
  return d;
}

// Both pointers refer to string literals, so the struct can be returned by value and kept without
// owning anything. The text holds accented UTF-8 and the colour is plain ASCII, which is why the
// reader converts them differently.
struct SeloSeveridade {
  const char* texto;
  const char* cor;
};

// The lowest severity leaves the switch and shares the final return, so a value outside the four
// cases also gets the grey BAIXO badge. With no default label, compilers can still warn when a new
// enumerator is not handled here.
SeloSeveridade seloDaSeveridade(SeveridadeIntegridadeFiscal s) {
  switch (s) {
    case SeveridadeIntegridadeFiscal::critico:
      return {"CRÍTICO", "#DC2626"};
    case SeveridadeIntegridadeFiscal::alto:
      return {"ALTO", "#EA580C"};
    case SeveridadeIntegridadeFiscal::medio:
      return {"MÉDIO", "#D97706"};
    case SeveridadeIntegridadeFiscal::baixo:
      break;
  }
  return {"BAIXO", "#64748B"};
}

// Turns a null value into an empty string, which is what the table tests to choose its fallback
// texts for source, version and date.
QString textoMeta(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The catalogue's name as the staff reads it; the stored key stays what the importer writes.
QString nomeCatalogo(const QVariant& v) {
  // Built on the first call and then reused, since the table looks up a name for each row on every
  // rebuild.
  static const QHash<QString, QString> nomes{
      {QStringLiteral("ORIGEM"), QStringLiteral("Origem da Mercadoria")},
      {QStringLiteral("UNIDADES_MEDIDA"), QStringLiteral("Unidades de Medida")},
      {QStringLiteral("CFOP"), QStringLiteral("CFOP")},
      {QStringLiteral("TRIBUTACAO_ICMS"), QStringLiteral("Tributação do ICMS")},
      {QStringLiteral("TRIBUTACAO_PIS_COFINS"), QStringLiteral("Tributação do PIS/COFINS")},
      {QStringLiteral("CEST"), QStringLiteral("CEST")},
      {QStringLiteral("NCM"), QStringLiteral("NCM")},
      {QStringLiteral("ESTADOS"), QStringLiteral("Estados")},
      {QStringLiteral("MUNICIPIOS"), QStringLiteral("Municípios")},
      {QStringLiteral("IBS_CBS"), QStringLiteral("IBS/CBS")}};
  const QString chave = textoMeta(v);
  // A key without an entry is shown as stored, so a new catalogue still gets a readable row before
  // a name is added above.
  return nomes.value(chave, chave);
}

}  // namespace

// Builds the parts that outlive every rebuild, the header with its two buttons and the scroll
// area. They must exist before reconstruir() runs, because it sets the state of both buttons and
// puts its page into corpo_. The last call starts the first load, so the screen needs no trigger
// from its creator.
FiscalDadosCatalogosScreen::FiscalDadosCatalogosScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fiscalDadosCatalogosScreen"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  recarregar_ =
      new AppIconButton(QStringLiteral("refresh"), QStringLiteral("Recarregar dados"), [this] { carregarDados(); });
  recarregar_->setObjectName(QStringLiteral("recarregarDados"));
  verificar_ = AppButton::primary(QStringLiteral("Verificar Atualizações"), [this] { executarSincronizacao(false); });
  verificar_->setObjectName(QStringLiteral("verificarAtualizacoes"));
  verificar_->setIconName(QStringLiteral("cloud_sync"));
  verificar_->setLoadingLabel(QStringLiteral("Sincronizando..."));
  // the header gives its title the room first; the action keeps its whole label
  verificar_->setMinimumWidth(verificar_->sizeHint().width());
  AppPageHeader::Options o;
  o.title = QStringLiteral("Catálogos Fiscais & Painel de Saúde");
  o.subtitle = QStringLiteral("Fiscal > Catálogos fiscais");
  o.extraActions = {recarregar_, verificar_};
  v->addWidget(new AppPageHeader(o, this));
  corpo_ = new QScrollArea(this);
  corpo_->setWidgetResizable(true);
  corpo_->setFrameShape(QFrame::NoFrame);
  corpo_->setStyleSheet(QStringLiteral("QScrollArea { background: #F8FAFC; border: none; }"));
  v->addWidget(corpo_, 1);
  reconstruir();
  carregarDados();
}

// Tries the format with milliseconds first and the one without them second. For example,
// 2026-03-05T14:07:09.250 becomes 05/03/2026 14:07. Blank text gives "Recente", and text that
// neither format can read is returned unchanged, so the row still shows what was stored.
QString FiscalDadosCatalogosScreen::dataDoCatalogo(const QString& atualizadoEm) {
  if (atualizadoEm.trimmed().isEmpty()) return QStringLiteral("Recente");
  QDateTime d = QDateTime::fromString(atualizadoEm, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(atualizadoEm, Qt::ISODate);
  if (!d.isValid()) return atualizadoEm;
  // the fields as written, whatever zone the text names
  return d.date().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
         d.time().toString(QStringLiteral("HH:mm"));
}

// Rounds down, so 0.999 reads 99% and 100% appears only at the end. The small addition makes up
// for binary fractions: 0.29 * 100 comes out just under 29 and would otherwise be shown as 28%.
QString FiscalDadosCatalogosScreen::percentual(double fracao) {
  return QString::number(static_cast<int>(std::floor(fracao * 100.0 + 1e-9))) + QLatin1Char('%');
}

// Sets the flag and rebuilds before the work starts, so that the notice is visible and the reload
// button is disabled while it runs. The worker captures nothing of the screen and hands everything
// back in Dados; the member fields change only in the completion.
void FiscalDadosCatalogosScreen::carregarDados() {
  carregando_ = true;
  reconstruir();
  QPointer<FiscalDadosCatalogosScreen> self(this);
  struct Dados {
    DbRows meta;
    RelatorioIntegridadeFiscal relatorio;
    qsizetype classificacoes = 0;
  };
  runInBackground<Dados>(
      this,
      [] {
        // An exception from either of these calls is not caught here, so it ends the whole load
        // and the completion takes its error branch, unlike a failure of the IBS/CBS base below.
        Dados d{CatalogoImportadorService::instance().obterMetadadosCatalogos(),
                FiscalDataIntegrityService().executarAuditoriaCompleta()};
        // The official IBS/CBS base is optional for this screen: if it cannot be loaded, the
        // failure is logged and the metadata and audit already gathered are still delivered.
        try {
          RtcClassificacaoService::instance().garantirCarregado();
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[CATALOGOS] Base oficial do IBS/CBS não carregada: ") +
                    QString::fromUtf8(e.what()));
        }
        d.classificacoes = RtcClassificacaoService::instance().totalClassificacoes();
        return d;
      },
      [self](Dados r, std::exception_ptr erro) {
        // The screen may be closed while the work runs; the guarded pointer is then null and the
        // result is dropped.
        if (!self) return;
        self->carregando_ = false;
        // On failure the fields keep the values of the last successful load, so the rebuild below
        // shows the earlier figures again instead of an empty page.
        if (erro) {
          Log::warn(QStringLiteral("[CATALOGOS] Falha ao carregar dados fiscais: ") + describeException(erro));
          AppToast::error(self,
                          QStringLiteral("Não foi possível carregar os dados fiscais. Verifique o banco de dados e "
                                         "tente novamente."));
        } else {
          self->metadados_ = r.meta;
          self->relatorio_ = r.relatorio;
          self->classificacoesOficiais_ = r.classificacoes;
        }
        // The rebuild comes before the signal, so whoever listens finds the new page in place. The
        // signal follows a failed load too: it means the load has ended, not that it brought data.
        self->reconstruir();
        emit self->carregado();
      });
}

// Runs either the full NCM download or the synchronisation of all the catalogues, according to
// baixarNcm. On success sincronizacaoTerminada(true) is emitted before the reload starts, so a
// listener that needs the new figures must wait for the carregado() that follows. On failure no
// reload takes place and the earlier data stays.
void FiscalDadosCatalogosScreen::executarSincronizacao(bool baixarNcm) {
  // A request made during a run is dropped, not queued, whichever of the two modes it asks for.
  if (sincronizando_) return;
  sincronizando_ = true;
  mensagemProgresso_ = QStringLiteral("Iniciando sincronização transacional dos catálogos...");
  progresso_ = 0.1;
  reconstruir();
  QPointer<FiscalDadosCatalogosScreen> self(this);
  // The importer calls this from the background work, where widgets must not be touched, so the
  // update is queued to the application's thread. The application object is the target because the
  // screen may be gone by then; the pointer is tested only when the queued call runs.
  auto relatar = [self](const QString& msg, double f) {
    QMetaObject::invokeMethod(
        qApp,
        [self, msg, f] {
          // A report can still be waiting in the queue when the run has ended. Testing the flag
          // drops it, so it cannot overwrite the final message or cause another rebuild.
          if (!self || !self->sincronizando_) return;
          self->mensagemProgresso_ = msg;
          self->progresso_ = f;
          self->reconstruir();
        },
        Qt::QueuedConnection);
  };
  runInBackground<bool>(
      this,
      [baixarNcm, relatar] {
        if (baixarNcm) {
          CatalogoImportadorService::instance().baixarEImportarNcmSiscomex(nullptr, relatar);
        } else {
          // This call is given no progress callback, so the bar stays at the opening message and
          // 10% until the completion runs.
          CatalogoImportadorService::instance().sincronizarTodosOsCatalogos();
        }
        return true;
      },
      [self](bool, std::exception_ptr erro) {
        if (!self) return;
        // Cleared before anything is rebuilt, because the progress bar and the disabled buttons
        // are derived from this flag.
        self->sincronizando_ = false;
        if (erro) {
          Log::warn(QStringLiteral("[CATALOGOS] Falha na sincronização: ") + describeException(erro));
          AppToast::error(self,
                          QStringLiteral("Falha na sincronização dos catálogos fiscais. Verifique a conexão e "
                                         "tente novamente."),
                          describeException(erro));
          self->reconstruir();
          emit self->sincronizacaoTerminada(false);
          return;
        }
        self->mensagemProgresso_ = QStringLiteral("Sincronização concluída com sucesso!");
        self->progresso_ = 1.0;
        AppToast::success(self, QStringLiteral("Catálogos fiscais sincronizados com sucesso!"));
        emit self->sincronizacaoTerminada(true);
        self->carregarDados();
      });
}

// Derives the whole page from the member fields, so a change of state needs only to set the fields
// and call this. The header buttons are not part of the page and are therefore updated in place.
// Widgets of the page must not be kept in pointers between calls, as each call replaces them.
void FiscalDadosCatalogosScreen::reconstruir() {
  // Reloading is blocked by either kind of work, while the synchronise button is blocked only by a
  // synchronisation. One can therefore be started during a load, and both flags may be true
  // together.
  recarregar_->setEnabled(!carregando_ && !sincronizando_);
  verificar_->setLoading(sincronizando_);
  verificar_->setActionEnabled(!sincronizando_);
  auto* pagina = new QWidget;
  pagina->setObjectName(QStringLiteral("paginaCatalogos"));
  pagina->setStyleSheet(QStringLiteral("QWidget#paginaCatalogos { background: #F8FAFC; }"));
  auto* v = new QVBoxLayout(pagina);
  v->setContentsMargins(24, 20, 24, 24);
  v->setSpacing(16);
  // The notice replaces the panels only for a plain load. If a synchronisation is running as well,
  // the panels stay, with the progress bar above them.
  if (carregando_ && !sincronizando_) {
    auto* l = rotuloCatalogo(QStringLiteral("Carregando dados fiscais..."),
                             QStringLiteral("color: #64748B; font-size: 14px;"));
    l->setObjectName(QStringLiteral("carregandoDados"));
    l->setAlignment(Qt::AlignCenter);
    v->addStretch();
    v->addWidget(l);
    v->addStretch();
  } else {
    if (sincronizando_) v->addWidget(barraProgresso());
    v->addWidget(painelSaudeFiscal());
    v->addWidget(secaoOcorrencias());
    v->addWidget(tabelaCatalogosOficiais());
    v->addStretch();
  }
  // The old page is taken out first because setWidget() would delete it at once. The rebuild may
  // have been started by a click on the NCM download button, which lives in that page, so its
  // deletion waits until control returns to the event loop. On the first call there is no old
  // page.
  QWidget* antiga = corpo_->takeWidget();
  corpo_->setWidget(pagina);
  if (antiga) antiga->deleteLater();
}

// Draws the current message and fraction; it does not update itself, since each progress report
// builds a new one.
QWidget* FiscalDadosCatalogosScreen::barraProgresso() {
  QFrame* c = cartaoCatalogo(QStringLiteral("#EFF6FF"), QStringLiteral("#BFDBFE"));
  c->setObjectName(QStringLiteral("cartaoProgresso"));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(16, 12, 16, 12);
  auto* h = new QHBoxLayout;
  auto* msg = rotuloCatalogo(mensagemProgresso_, QStringLiteral("color: #1E3A8A; font-weight: 600;"));
  msg->setObjectName(QStringLiteral("mensagemProgresso"));
  h->addWidget(msg, 1);
  auto* pct = rotuloCatalogo(percentual(progresso_), QStringLiteral("color: #1E3A8A; font-weight: 700;"));
  pct->setObjectName(QStringLiteral("percentualProgresso"));
  h->addWidget(pct);
  v->addLayout(h);
  auto* barra = new QProgressBar;
  // The bar counts in thousandths, so it moves in finer steps than the label: a fraction of 0.375
  // sets it to 375 while the text reads 37%.
  barra->setRange(0, 1000);
  barra->setValue(static_cast<int>(progresso_ * 1000));
  barra->setTextVisible(false);
  barra->setFixedHeight(6);
  v->addWidget(barra);
  return c;
}

// The alert changes the border, icon and value colours and is also stored as a property on the
// card. The colours are chosen here, not by a style rule on that property, so changing the
// property later would not repaint the card.
QWidget* FiscalDadosCatalogosScreen::indicadorCard(const QString& rotuloTexto, const QString& valor,
                                                   const QString& icone, bool temAlerta) {
  QFrame* c =
      cartaoCatalogo(QStringLiteral("#FFFFFF"), temAlerta ? QStringLiteral("#FCA5A5") : QStringLiteral("#E2E8F0"));
  c->setProperty("alerta", temAlerta);
  auto* h = new QHBoxLayout(c);
  h->setContentsMargins(14, 10, 14, 10);
  auto* ic = new QLabel;
  ic->setFont(MaterialIcons::font(22));
  ic->setText(MaterialIcons::glyph(icone));
  ic->setStyleSheet(temAlerta ? QStringLiteral("color: #DC2626;") : QStringLiteral("color: #475569;"));
  auto* v = new QVBoxLayout;
  v->addWidget(rotuloCatalogo(rotuloTexto, QStringLiteral("color: #64748B; font-size: 12px;")));
  auto* val = rotuloCatalogo(valor, QStringLiteral("font-size: 15px; font-weight: 700; color: %1;")
                                        .arg(temAlerta ? QStringLiteral("#DC2626") : QStringLiteral("#0F172A")));
  val->setObjectName(QStringLiteral("valorIndicador"));
  v->addWidget(val);
  h->addWidget(ic);
  h->addLayout(v, 1);
  return c;
}

QWidget* FiscalDadosCatalogosScreen::painelSaudeFiscal() {
  // The panel's colour and title follow the report's own verdict on blocking, while the products
  // card below turns red on its count of pending products. The two are decided separately and need
  // not agree.
  const bool bloqueado = relatorio_ && relatorio_->possuiBloqueiosEmissao();
  QFrame* c = bloqueado ? cartaoCatalogo(QStringLiteral("#FFF1F2"), QStringLiteral("#FECACA"))
                        : cartaoCatalogo(QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"));
  c->setObjectName(QStringLiteral("painelSaude"));
  // Renaming the frame would leave its style without a match, so the selector is rewritten to the
  // new name. The replacement relies on the exact text written by cartaoCatalogo(), and both have
  // to change together.
  c->setStyleSheet(c->styleSheet().replace(QStringLiteral("QFrame#cartao"), QStringLiteral("QFrame#painelSaude")));
  c->setProperty("bloqueado", bloqueado);
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(18, 16, 18, 16);
  auto* topo = new QHBoxLayout;
  auto* circulo = rotuloCatalogo(bloqueado ? QStringLiteral("!") : QStringLiteral("✓"),
                                 QStringLiteral("background: %1; color: white; border-radius: 16px; font-weight: 800; "
                                                "font-size: 16px; min-width: 32px; max-width: 32px; min-height: 32px; "
                                                "max-height: 32px;")
                                     .arg(bloqueado ? QStringLiteral("#DC2626") : QStringLiteral("#16A34A")));
  circulo->setAlignment(Qt::AlignCenter);
  topo->addWidget(circulo);
  auto* textos = new QVBoxLayout;
  auto* titulo = rotuloCatalogo(bloqueado ? QStringLiteral("Atenção: Existem pendências que impedem a emissão fiscal")
                                          : QStringLiteral("Ambiente fiscal pronto para emissão"),
                                QStringLiteral("font-size: 16px; font-weight: 700; color: %1;")
                                    .arg(bloqueado ? QStringLiteral("#991B1B") : QStringLiteral("#166534")));
  titulo->setObjectName(QStringLiteral("tituloSaude"));
  textos->addWidget(titulo);
  textos->addWidget(rotuloCatalogo(bloqueado
                                       ? QStringLiteral("Revise os produtos ou parâmetros sinalizados abaixo antes de "
                                                        "emitir.")
                                       : QStringLiteral("Todas as 27 UFs, municípios e catálogos SINIEF/RFB/IBGE estão "
                                                        "validados."),
                                   QStringLiteral("color: #475569;")));
  topo->addLayout(textos, 1);
  v->addLayout(topo);
  v->addWidget(divisorCatalogo());
  const int ufs = relatorio_ ? relatorio_->ufsCobertas : 27;
  const int municipios = relatorio_ ? relatorio_->totalMunicipios : 0;
  const int produtos = relatorio_ ? relatorio_->totalProdutos : 0;
  const int pendentes = relatorio_ ? relatorio_->produtosComPendencia : 0;
  auto* cards = new QHBoxLayout;
  cards->addWidget(indicadorCard(QStringLiteral("UFs Cobertas"), QString::number(ufs) + QStringLiteral(" / 27"),
                                 QStringLiteral("map")));
  cards->addWidget(indicadorCard(QStringLiteral("Municípios"),
                                 QString::number(municipios) + QStringLiteral(" cadastrados"),
                                 QStringLiteral("location_city")));
  // With 120 products and 3 pending, the card reads "120 (3 pendentes)" in the alert colours; with
  // none pending it reads "120 (100% OK)" in the normal ones.
  cards->addWidget(indicadorCard(
      QStringLiteral("Produtos Prontos"),
      QString::number(produtos) + QStringLiteral(" (") +
          (pendentes >= 1 ? QString::number(pendentes) + QStringLiteral(" pendentes") : QStringLiteral("100% OK")) +
          QLatin1Char(')'),
      QStringLiteral("inventory_2"), pendentes >= 1));
  v->addLayout(cards);
  return c;
}

// Lists at most eight findings in the order the report gives them. No sorting is done here, so the
// report's order decides which ones are seen. Without a report, or with an empty list, the card
// holds a single sentence.
QWidget* FiscalDadosCatalogosScreen::secaoOcorrencias() {
  QFrame* c = cartaoCatalogo();
  c->setObjectName(QStringLiteral("secaoOcorrencias"));
  c->setStyleSheet(c->styleSheet().replace(QStringLiteral("QFrame#cartao"), QStringLiteral("QFrame#secaoOcorrencias")));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(18, 14, 18, 14);
  if (!relatorio_ || relatorio_->ocorrencias.isEmpty()) {
    auto* l = rotuloCatalogo(QStringLiteral("Nenhuma inconsistência fiscal detectada na base local."),
                             QStringLiteral("color: #475569;"));
    l->setObjectName(QStringLiteral("semOcorrencias"));
    v->addWidget(l);
    return c;
  }
  const auto& oc = relatorio_->ocorrencias;
  auto* topo = new QHBoxLayout;
  auto* titulo = rotuloCatalogo(QStringLiteral("Diagnóstico Semântico: %1 Apontamentos").arg(oc.size()),
                                QStringLiteral("font-size: 15px; font-weight: 700; color: #0F172A;"));
  titulo->setObjectName(QStringLiteral("tituloOcorrencias"));
  topo->addWidget(titulo, 1);
  // The title counts all findings, but low-severity ones have no figure of their own here, so
  // these three numbers can add up to less than the title's.
  auto* totais = rotuloCatalogo(QStringLiteral("%1 Críticos  •  %2 Altos  •  %3 Médios")
                                    .arg(relatorio_->totalCriticos())
                                    .arg(relatorio_->totalAltos())
                                    .arg(relatorio_->totalMedios()),
                                QStringLiteral("color: #475569; font-weight: 600;"));
  totais->setObjectName(QStringLiteral("totaisOcorrencias"));
  totais->setWordWrap(false);
  topo->addWidget(totais);
  v->addLayout(topo);
  // The template argument is needed because 8 is an int and size() returns qsizetype, and std::min
  // takes two values of one type.
  for (qsizetype i = 0; i < std::min<qsizetype>(8, oc.size()); ++i) {
    v->addWidget(divisorCatalogo());
    const OcorrenciaIntegridadeFiscal& o = oc.at(i);
    auto* linha = new QWidget;
    linha->setObjectName(QStringLiteral("ocorrencia"));
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 6, 0, 6);
    const SeloSeveridade s = seloDaSeveridade(o.severidade);
    // Parsed into a QColor so that one colour gives both the text and a faint background: #DC2626
    // yields rgba(220, 38, 38, 30), where 30 is the opacity on a scale up to 255.
    const QColor cor(QString::fromLatin1(s.cor));
    auto* selo = rotuloCatalogo(QString::fromUtf8(s.texto),
                                QStringLiteral("color: %1; background: rgba(%2, %3, %4, 30); border-radius: 6px; "
                                               "padding: 3px 8px; font-weight: 700; font-size: 11px;")
                                    .arg(cor.name())
                                    .arg(cor.red())
                                    .arg(cor.green())
                                    .arg(cor.blue()));
    selo->setObjectName(QStringLiteral("seloSeveridade"));
    selo->setWordWrap(false);
    selo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    h->addWidget(selo, 0, Qt::AlignTop);
    auto* t = new QVBoxLayout;
    t->addWidget(rotuloCatalogo(o.titulo, QStringLiteral("font-weight: 700; color: #0F172A;")));
    t->addWidget(rotuloCatalogo(o.descricao, QStringLiteral("color: #334155;")));
    t->addWidget(rotuloCatalogo(QStringLiteral("Sugestão: ") + o.sugestao,
                                QStringLiteral("color: #2563EB; font-style: italic;")));
    h->addLayout(t, 1);
    v->addWidget(linha);
  }
  // With 11 findings, eight are listed and this line reads "+ 3 outros apontamentos"; with exactly
  // eight it is left out.
  if (oc.size() > 8) {
    auto* mais = rotuloCatalogo(QStringLiteral("+ %1 outros apontamentos").arg(oc.size() - 8),
                                QStringLiteral("color: #64748B;"));
    mais->setObjectName(QStringLiteral("outrosApontamentos"));
    mais->setAlignment(Qt::AlignCenter);
    v->addWidget(mais);
  }
  return c;
}

// Draws one row for each metadata record, in the order loaded: name, state and source on the left,
// count and version on the right. With no metadata only the heading and the download button
// remain.
QWidget* FiscalDadosCatalogosScreen::tabelaCatalogosOficiais() {
  QFrame* c = cartaoCatalogo();
  c->setObjectName(QStringLiteral("tabelaCatalogos"));
  c->setStyleSheet(c->styleSheet().replace(QStringLiteral("QFrame#cartao"), QStringLiteral("QFrame#tabelaCatalogos")));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(18, 14, 18, 14);
  auto* topo = new QHBoxLayout;
  topo->addWidget(rotuloCatalogo(QStringLiteral("Catálogos Fiscais Nacionais Integrados"),
                                 QStringLiteral("font-size: 15px; font-weight: 700; color: #0F172A;")),
                  1);
  auto* baixar =
      AppButton::secondary(QStringLiteral("Baixar NCM Completo (Siscomex)"), [this] { executarSincronizacao(true); });
  baixar->setObjectName(QStringLiteral("baixarNcmCompleto"));
  baixar->setIconName(QStringLiteral("download"));
  // The button is created again with each page, so its state is set once here; starting or ending
  // a synchronisation rebuilds the page and thereby refreshes it.
  baixar->setActionEnabled(!sincronizando_);
  topo->addWidget(baixar);
  v->addLayout(topo);
  for (const DbRow& m : metadados_) {
    v->addWidget(divisorCatalogo());
    auto* linha = new QWidget;
    linha->setObjectName(QStringLiteral("linhaCatalogo"));
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 4, 0, 4);
    auto* esq = new QVBoxLayout;
    auto* nome = new QHBoxLayout;
    nome->addWidget(rotuloCatalogo(nomeCatalogo(m.value(QStringLiteral("catalogo"))),
                                   QStringLiteral("font-weight: 700; color: #0F172A;")));
    // an empty table is not loaded, whatever its metadata says
    const qint64 registros = m.value(QStringLiteral("total_registros")).toLongLong();
    // the IBS/CBS row counts the company's own profiles; the official base is the shipped one
    const bool ibsCbs = textoMeta(m.value(QStringLiteral("catalogo"))) == QLatin1String("IBS_CBS");
    // The badge and the count on the right can rest on different numbers. For IBS/CBS the badge
    // follows the official classifications and the count follows the profiles, so a company with
    // no profiles still sees the base as loaded. For the other catalogues both follow registros,
    // and zero marks the row as not loaded on both sides.
    const bool carregado = ibsCbs ? classificacoesOficiais_ > 0 : registros > 0;
    const QString textoEstado = !ibsCbs ? QStringLiteral("Atualizado")
                                        : QStringLiteral("Base oficial: ") +
                                              Plural::contagem(classificacoesOficiais_, QStringLiteral("classificação"),
                                                               QStringLiteral("classificações"));
    auto* ok = carregado ? rotuloCatalogo(textoEstado,
                                          QStringLiteral("color: #15803D; background: #DCFCE7; border-radius: 6px; "
                                                         "padding: 2px 8px; font-size: 11px; font-weight: 700;"))
                         : rotuloCatalogo(QStringLiteral("Não carregado"),
                                          QStringLiteral("color: #B45309; background: #FEF3C7; border-radius: 6px; "
                                                         "padding: 2px 8px; font-size: 11px; font-weight: 700;"));
    ok->setObjectName(QStringLiteral("estadoCatalogo"));
    ok->setWordWrap(false);
    nome->addWidget(ok);
    nome->addStretch();
    esq->addLayout(nome);
    const QString fonte = textoMeta(m.value(QStringLiteral("fonte_oficial")));
    auto* f = new QLabel(fonte.isEmpty() ? QStringLiteral("Oficial Nacional") : fonte);
    f->setStyleSheet(QStringLiteral("color: #64748B;"));
    esq->addWidget(f);
    h->addLayout(esq, 1);
    auto* dir = new QVBoxLayout;
    auto* t = rotuloCatalogo(
        ibsCbs ? Plural::contagem(registros, QStringLiteral("perfil cadastrado"), QStringLiteral("perfis cadastrados"))
        : registros > 0 ? Plural::contagem(registros, QStringLiteral("registro"), QStringLiteral("registros"))
                        : QStringLiteral("não carregado"),
        QStringLiteral("font-weight: 700; color: #0F172A;"));
    t->setObjectName(QStringLiteral("totalCatalogo"));
    t->setAlignment(Qt::AlignRight);
    dir->addWidget(t);
    // Version and date fall back separately: a row with neither still gets a complete line, with
    // the fixed version text and "Recente".
    const QString versao = textoMeta(m.value(QStringLiteral("versao")));
    auto* ver =
        rotuloCatalogo(QStringLiteral("Versão ") + (versao.isEmpty() ? QStringLiteral("2026.1") : versao) +
                           QStringLiteral(" • ") + dataDoCatalogo(textoMeta(m.value(QStringLiteral("atualizado_em")))),
                       QStringLiteral("color: #64748B;"));
    ver->setObjectName(QStringLiteral("versaoCatalogo"));
    ver->setWordWrap(false);
    ver->setAlignment(Qt::AlignRight);
    dir->addWidget(ver);
    h->addLayout(dir);
    v->addWidget(linha);
  }
  return c;
}
