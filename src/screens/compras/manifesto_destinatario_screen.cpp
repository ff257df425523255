#include "screens/compras/manifesto_destinatario_screen.h"
#include "core/widgets/rotulos_texto_simples.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/fiscal/xml_guardado.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/constants/app_colors.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "repositories/configuracao_repository.h"
#include "repositories/dfe_document_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/manifestacao_evento_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/compras/dfe_importacao_entrada.h"
#include "services/dfe/dfe_manifesto_restart.h"
#include "services/fiscal/dfe_document_service.h"
#include "services/fiscal/dfe_manifesto_background_service.h"
#include "services/fiscal/dfe_sync_service.h"
#include "services/fiscal/manifestacao_destinatario_service.h"
#include "services/printing/export_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

namespace {

const QColor kMdVerde(0x16, 0xA3, 0x4A);
const QColor kMdVermelho(0xDC, 0x26, 0x26);
const QColor kMdAmbar(0xD9, 0x77, 0x06);
const QColor kMdCinza(0x64, 0x74, 0x8B);
const QColor kMdCeu(0x02, 0x84, 0xC7);

// A complete note the download kept with why it is not authentic (its signer or its figures).
bool naoAutenticado(const DfeDocumentoModel& d) {
  return d.statusProcessamento != StatusProcessamentoDoc::erroProcessamento && d.motivoErro && !d.motivoErro->isEmpty();
}

AppDataColumn mdColuna(const QString& rotulo, int flex, Qt::Alignment a, const QString& chave) {
  AppDataColumn c;
  c.label = rotulo;
  c.flex = flex;
  c.align = a;
  c.key = chave;
  return c;
}

QString mdSituacaoTexto(SituacaoFiscalNfe s) {
  switch (s) {
    case SituacaoFiscalNfe::autorizada:
      return QStringLiteral("Autorizada");
    case SituacaoFiscalNfe::cancelada:
      return QStringLiteral("Cancelada");
    case SituacaoFiscalNfe::denegada:
      return QStringLiteral("Denegada");
    case SituacaoFiscalNfe::naoIdentificada:
      return QStringLiteral("Não Identificada");
  }
  return {};
}

QString mdStatusEventoTexto(StatusEventoManifestacao s) {
  switch (s) {
    case StatusEventoManifestacao::pendente:
      return QStringLiteral("Pendente");
    case StatusEventoManifestacao::preparando:
      return QStringLiteral("Preparando");
    case StatusEventoManifestacao::enviando:
      return QStringLiteral("Enviando...");
    case StatusEventoManifestacao::registrado:
      return QStringLiteral("Registrado na SEFAZ");
    case StatusEventoManifestacao::rejeitado:
      return QStringLiteral("Rejeitado pela SEFAZ");
    case StatusEventoManifestacao::erroComunicacao:
      return QStringLiteral("Erro de Comunicação");
    case StatusEventoManifestacao::erroProcessamento:
      return QStringLiteral("Erro de Processamento");
  }
  return {};
}

QString mdTituloEvento(TipoEventoManifestacao t) {
  switch (t) {
    case TipoEventoManifestacao::ciencia:
      return QStringLiteral("Ciência da Operação");
    case TipoEventoManifestacao::confirmacao:
      return QStringLiteral("Confirmação da Operação");
    case TipoEventoManifestacao::desconhecimento:
      return QStringLiteral("Desconhecimento da Operação");
    case TipoEventoManifestacao::naoRealizada:
      return QStringLiteral("Operação não Realizada");
  }
  return {};
}

QColor mdCorEvento(TipoEventoManifestacao t) {
  switch (t) {
    case TipoEventoManifestacao::ciencia:
      return AppColors::primary();
    case TipoEventoManifestacao::confirmacao:
      return kMdVerde;
    case TipoEventoManifestacao::desconhecimento:
      return kMdCeu;
    case TipoEventoManifestacao::naoRealizada:
      return kMdVermelho;
  }
  return kMdCinza;
}

QLabel* mdRotulo(const QString& texto, const QString& estilo = {}) {
  auto* l = new QLabel(texto);
  l->setWordWrap(true);
  l->setStyleSheet(estilo.isEmpty() ? QStringLiteral("color:#0F172A;") : estilo);
  return l;
}

// One selectable event card of the manifestation dialogs.
QRadioButton* mdCartaoEvento(QButtonGroup* grupo, TipoEventoManifestacao tipo, const QString& descricao, bool marcado) {
  auto* r = new QRadioButton(mdTituloEvento(tipo) + QStringLiteral("  [") + ManifestacaoTextos::codigo(tipo) +
                             QStringLiteral("]\n") + descricao);
  r->setObjectName(QStringLiteral("evento_") + ManifestacaoTextos::codigo(tipo));
  r->setChecked(marcado);
  r->setStyleSheet(QStringLiteral("QRadioButton{padding:8px;border:1px solid #E2E8F0;border-radius:8px;color:#0F172A;}"
                                  "QRadioButton:checked{border:1.5px solid %1;background:#F1F5F9;}")
                       .arg(mdCorEvento(tipo).name()));
  grupo->addButton(r, static_cast<int>(tipo));
  return r;
}

// What SEFAZ said of the note after its issue, beside its number: a cancellation or denial,
// the issuer's correction letter.
QString mdAvisosDaNota(const DfeDocumentoModel& d, const QString& correcao) {
  QString t;
  if (d.situacaoFiscal == SituacaoFiscalNfe::cancelada || d.situacaoFiscal == SituacaoFiscalNfe::denegada)
    t += QStringLiteral(" • ") + mdSituacaoTexto(d.situacaoFiscal).toUpper();
  if (!correcao.isEmpty()) t += QStringLiteral(" • ") + correcao;
  return t;
}

}  // namespace

struct ManifestoDestinatarioScreen::Carga {
  std::optional<EmpresaModel> empresa;
  bool temConfiguracao = false;
  bool producaoConfig = true;
  QList<DfeDocumentoModel> pagina;
  QHash<QString, ManifestacaoDestinatarioEventoModel> eventos;
  QHash<QString, StatusPreEntrada> entradas;
  QHash<QString, QString> correcoes;
  Contadores contadores;
  bool contar = false;
  bool autoSyncAtivo = false;
  int autoSyncIntervalo = 60;
  QString erro;
};

ManifestoDestinatarioScreen::ManifestoDestinatarioScreen(Dependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("ManifestoDestinatarioScreen"));
  if (!deps_.importarNaEntrada)
    deps_.importarNaEntrada = [](const DfeDocumentoModel& d, const EmpresaModel& e) {
      const AuditContext ctx = AuditContext::current();
      return DfeImportacaoEntrada::importar(
          d, e, ctx.usuarioId(),
          ctx.usuarioNome().isEmpty() ? std::nullopt : std::optional<QString>(ctx.usuarioNome()));
    };
  if (!deps_.abrirClassificacao)
    deps_.abrirClassificacao = [](QWidget* tela, const QString& id, std::function<void()> aoFechar) {
      abrirClassificacaoNfe(tela, id, std::move(aoFechar));
    };
  debounce_ = new QTimer(this);
  debounce_->setSingleShot(true);
  debounce_->setInterval(300);
  connect(debounce_, &QTimer::timeout, this, [this] { buscar(true); });
  construir();
  connect(&DfeManifestoBackgroundService::instance(), &DfeManifestoBackgroundService::changed, this,
          [this] { redesenharCabecalho(); });
  recarregarNotasEIndicadores();
}

ManifestoDestinatarioScreen::~ManifestoDestinatarioScreen() { debounce_->stop(); }

QString ManifestoDestinatarioScreen::textoAmbiente() const {
  return producao_ ? QStringLiteral("Produção") : QStringLiteral("Homologação");
}

void ManifestoDestinatarioScreen::construir() {
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  QPointer<ManifestoDestinatarioScreen> self(this);

  botaoAmbiente_ = AppButton::secondary(QString(), [self] {
    if (!self) return;
    QMenu m(self);
    m.addAction(
        (self->producao_ ? QStringLiteral("   ") : QStringLiteral("✓ ")) + QStringLiteral("Homologação (Testes)"), self,
        [self] {
          QTimer::singleShot(0, self, [self] {
            if (self) self->alterarAmbienteFiscal(false);
          });
        });
    m.addAction(
        (self->producao_ ? QStringLiteral("✓ ") : QStringLiteral("   ")) + QStringLiteral("Produção (Real/SEFAZ)"),
        self, [self] {
          QTimer::singleShot(0, self, [self] {
            if (self) self->alterarAmbienteFiscal(true);
          });
        });
    m.exec(QCursor::pos());
  });
  botaoAmbiente_->setObjectName(QStringLiteral("chipAmbiente"));
  botaoAmbiente_->setToolTip(QStringLiteral("Alterar Ambiente Fiscal (somente nesta tela)"));
  auto* orientacoes = AppButton::secondary(QStringLiteral("Orientações"), [self] {
    if (self) self->abrirModalOrientacoes();
  });
  orientacoes->setIconName(QStringLiteral("help"));
  auto* exportar = AppButton::secondary(QStringLiteral("Exportar"), [self] {
    if (!self) return;
    QMenu m(self);
    m.addAction(QStringLiteral("Exportar Lista (CSV)"), self, [self] {
      QTimer::singleShot(0, self, [self] {
        if (self) self->exportarListaCsv();
      });
    });
    m.addAction(QStringLiteral("Exportar XMLs Selecionados (ZIP)"), self, [self] {
      QTimer::singleShot(0, self, [self] {
        if (self) self->exportarLoteXmlZip();
      });
    });
    m.exec(QCursor::pos());
  });
  exportar->setIconName(QStringLiteral("download"));
  exportar->setToolTip(QStringLiteral("Opções de Exportação"));
  botaoManifestar_ = AppButton::primary(QStringLiteral("Manifestar (0)"), [self] {
    if (self) self->abrirDialogManifestacaoEmLote();
  });
  botaoManifestar_->setObjectName(QStringLiteral("botaoManifestarLote"));
  badgeAutoSync_ = AppButton::ghost(QStringLiteral("settings"), QString(), [self] {
    if (self) self->abrirDialogConfiguracaoAutoSync();
  });
  badgeAutoSync_->setObjectName(QStringLiteral("badgeAutoSync"));
  badgeAutoSync_->setToolTip(QStringLiteral("Configurar sincronização automática em segundo plano com a SEFAZ"));
  botaoSincronizar_ = AppButton::primary(QStringLiteral("Sincronizar SEFAZ"), [self] {
    if (self) self->sincronizarComSefazComConfirmacao();
  });
  botaoSincronizar_->setIconName(QStringLiteral("cloud_download"));
  botaoSincronizar_->setObjectName(QStringLiteral("botaoSincronizar"));

  AppPageHeader::Options h;
  h.title = QStringLiteral("Manifesto do Destinatário");
  h.subtitle = QStringLiteral("Compras > Manifesto do Destinatário (NF-e)");
  h.extraActions = {botaoAmbiente_, orientacoes, exportar, botaoManifestar_, badgeAutoSync_, botaoSincronizar_};

  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  auto* filtroManif =
      new AppFilterDropdown({QStringLiteral("TODAS"),
                             {{QStringLiteral("TODAS"), QStringLiteral("Manifestação: Todas")},
                              {QStringLiteral("SEM_MANIFESTACAO"), QStringLiteral("Manifestação: Sem Ação")},
                              {QStringLiteral("210210"), QStringLiteral("Ciência da Operação")},
                              {QStringLiteral("210200"), QStringLiteral("Confirmação da Operação")},
                              {QStringLiteral("210220"), QStringLiteral("Desconhecimento")},
                              {QStringLiteral("210240"), QStringLiteral("Operação não Realizada")}},
                             [self](const QVariant& v) {
                               if (self) self->definirFiltroManifestacao(v.toString());
                             },
                             QStringLiteral("Manifestação: Todas")});
  auto* filtroSit = new AppFilterDropdown({QStringLiteral("TODAS"),
                                           {{QStringLiteral("TODAS"), QStringLiteral("Situação: Todas")},
                                            {QStringLiteral("AUTORIZADA"), QStringLiteral("Situação: Autorizadas")},
                                            {QStringLiteral("CANCELADA"), QStringLiteral("Situação: Canceladas")},
                                            {QStringLiteral("DENEGADA"), QStringLiteral("Situação: Denegadas")}},
                                           [self](const QVariant& v) {
                                             if (self) self->definirFiltroSituacao(v.toString());
                                           },
                                           QStringLiteral("Situação: Todas")});
  auto* filtros = new QWidget;
  auto* fh = new QHBoxLayout(filtros);
  fh->setContentsMargins(0, 0, 0, 0);
  fh->addWidget(filtroManif);
  fh->addWidget(filtroSit);
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar por chave de acesso, número da NF-e ou emitente...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->definirBusca(t);
  };
  b.filters = filtros;
  auto* barra = new ListActionBar(b);

  AppDataTable::Options t;
  AppDataColumn marca = mdColuna(QString(), 1, Qt::AlignLeft, {});
  marca.width = 44.0;
  marca.rowActions = [self](int i) -> QList<AppRowAction> {
    if (!self || i < 0 || i >= self->documentos_.size()) return {};
    const auto chave = self->documentos_.at(i).chaveAcesso;
    const bool marcado = chave && self->selecao_.contains(*chave);
    return {AppRowAction{marcado ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                         chave ? QStringLiteral("Selecionar") : QStringLiteral("Sem chave de acesso"),
                         [self](int r) {
                           if (self) self->alternarSelecao(r);
                         },
                         chave ? AppColors::primary() : QColor(0xCB, 0xD5, 0xE1)}};
  };
  t.columns = {marca,
               mdColuna(QStringLiteral("#"), 1, Qt::AlignLeft, QStringLiteral("posicao")),
               mdColuna(QStringLiteral("EMITENTE / RAZÃO SOCIAL"), 4, Qt::AlignLeft, QStringLiteral("emitente")),
               mdColuna(QStringLiteral("CHAVE / NÚMERO"), 5, Qt::AlignLeft, QStringLiteral("chave")),
               mdColuna(QStringLiteral("EMISSÃO"), 2, Qt::AlignLeft, QStringLiteral("emissao")),
               mdColuna(QStringLiteral("VALOR"), 2, Qt::AlignRight, QStringLiteral("valor")),
               mdColuna(QStringLiteral("MANIFESTAÇÃO"), 3, Qt::AlignCenter, QStringLiteral("manifestacao")),
               mdColuna(QStringLiteral("XML"), 2, Qt::AlignCenter, QStringLiteral("xml")),
               mdColuna(QStringLiteral("ENTRADA ERP"), 2, Qt::AlignCenter, QStringLiteral("entrada"))};
  t.columns[1].width = 44.0;
  t.columns[6].color = [](const QVariantMap& r) { return r.value(QStringLiteral("corManifestacao")).value<QColor>(); };
  t.columns[7].color = [](const QVariantMap& r) {
    if (r.value(QStringLiteral("naoAutenticado")).toBool()) return kMdVermelho;
    return r.value(QStringLiteral("completo")).toBool() ? kMdVerde : kMdCinza;
  };
  t.columns[8].color = [](const QVariantMap& r) { return r.value(QStringLiteral("corEntrada")).value<QColor>(); };
  AppDataColumn acoes = mdColuna(QStringLiteral("AÇÕES"), 2, Qt::AlignRight, {});
  acoes.width = 120.0;
  acoes.rowActions = [self](int i) -> QList<AppRowAction> {
    if (!self || i < 0 || i >= self->documentos_.size()) return {};
    const DfeDocumentoModel& d = self->documentos_.at(i);
    const bool completo = d.disponibilidadeDocumento == DisponibilidadeDocumento::xmlCompletoDisponivel;
    const bool temEntrada = d.chaveAcesso && self->entradas_.contains(*d.chaveAcesso);
    return {AppRowAction{QStringLiteral("input"),
                         temEntrada ? QStringLiteral("Classificar Pré-Entrada")
                         : completo ? QStringLiteral("Importar para Entrada")
                                    : QStringLiteral("XML Completo Necessário"),
                         [self](int r) {
                           if (self) self->importarParaEntrada(r);
                         },
                         completo || temEntrada ? AppColors::primary() : kMdCinza},
            AppRowAction{QStringLiteral("download"), QStringLiteral("Baixar XML"),
                         [self](int r) {
                           if (self) self->baixarXmlIndividual(r);
                         }},
            AppRowAction{QStringLiteral("more_vert"), QStringLiteral("Mais Ações"), [self](int r) {
                           if (!self || r < 0 || r >= self->documentos_.size()) return;
                           QMenu m(self);
                           for (TipoEventoManifestacao tipo : kTiposManifestacao)
                             m.addAction(mdTituloEvento(tipo), self, [self, r, tipo] {
                               QTimer::singleShot(0, self, [self, r, tipo] {
                                 if (self) self->abrirDialogManifestacaoIndividual(r, tipo);
                               });
                             });
                           m.addSeparator();
                           m.addAction(QStringLiteral("Ver Detalhes e Eventos"), self, [self, r] {
                             QTimer::singleShot(0, self, [self, r] {
                               if (self) self->abrirModalDetalhes(r);
                             });
                           });
                           m.exec(QCursor::pos());
                         }}};
  };
  t.columns.append(acoes);
  t.emptyIcon = QStringLiteral("receipt_long");
  t.emptyTitle = QStringLiteral("Nenhuma NF-e localizada no banco de dados local");
  t.emptySubtitle =
      QStringLiteral("Clique em \"Sincronizar SEFAZ\" para consultar as notas emitidas contra o CNPJ da empresa.");
  t.emptyActionLabel = QStringLiteral("Sincronizar com a SEFAZ");
  t.onEmptyAction = [self] {
    if (self) self->sincronizarComSefazComConfirmacao();
  };
  t.itemLabel = QStringLiteral("notas fiscais");
  t.itemLabelSingular = QStringLiteral("nota fiscal");
  t.onRowTap = [self](int i) {
    if (self) self->abrirModalDetalhes(i);
  };
  tabela_ = new AppDataTable(t);
  tabela_->setOnLoadMore([self] {
    if (self && self->maisPaginas_ && !self->carregandoMais_) self->buscar(false);
  });

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.summary = resumo;
  p.actionBar = barra;
  p.body = tabela_;
  p.onRefresh = [self] {
    if (self) self->recarregarNotasEIndicadores();
  };
  raiz->addWidget(new AppListPage(p));
  redesenhar();
}

QString ManifestoDestinatarioScreen::rotuloEntrada(const std::optional<StatusPreEntrada>& s) {
  if (!s) return QStringLiteral("Não Importada");
  switch (*s) {
    case StatusPreEntrada::importada:
      return QStringLiteral("Importada");
    case StatusPreEntrada::aguardandoMercadoria:
      return QStringLiteral("Aguardando Mercadoria");
    case StatusPreEntrada::aguardandoConferencia:
      return QStringLiteral("Aguardando Conferência");
    case StatusPreEntrada::emConferencia:
      return QStringLiteral("Em Conferência");
    case StatusPreEntrada::conferenciaComDivergencia:
      return QStringLiteral("Conferência c/ Divergência");
    case StatusPreEntrada::aguardandoClassificacao:
    case StatusPreEntrada::emClassificacao:
      return QStringLiteral("Em Classificação");
    case StatusPreEntrada::aguardandoAprovacao:
      return QStringLiteral("Aguardando Aprovação");
    case StatusPreEntrada::prontaParaEntrada:
    case StatusPreEntrada::classificada:
      return QStringLiteral("Pronta p/ Entrada");
    case StatusPreEntrada::entradaParcial:
      return QStringLiteral("Entrada Parcial");
    case StatusPreEntrada::entradaConcluida:
    case StatusPreEntrada::processada:
      return QStringLiteral("Entrada Concluída");
    case StatusPreEntrada::cancelada:
      return QStringLiteral("Cancelada");
    case StatusPreEntrada::comPendencias:
      return QStringLiteral("Com Pendências");
  }
  return {};
}

QString ManifestoDestinatarioScreen::formatarNomeEvento(const QString& nome) {
  const QString u = nome.toUpper();
  if (u.contains(QLatin1String("CIENCIA")) || u.contains(QStringLiteral("CIÊNCIA")))
    return QStringLiteral("Ciência da Operação");
  if (u.contains(QLatin1String("CONFIRMACAO")) || u.contains(QStringLiteral("CONFIRMAÇÃO")))
    return QStringLiteral("Confirmação da Operação");
  if (u.contains(QLatin1String("DESCONHECIMENTO"))) return QStringLiteral("Desconhecimento");
  if (u.contains(QLatin1String("NAO_REALIZADA")) || u.contains(QStringLiteral("NÃO REALIZADA")))
    return QStringLiteral("Não Realizada");
  return nome;
}

QString ManifestoDestinatarioScreen::rotuloManifestacao(const DfeDocumentoModel& d) const {
  if (!d.chaveAcesso || !eventos_.contains(*d.chaveAcesso)) return QStringLiteral("Sem manifestação");
  const ManifestacaoDestinatarioEventoModel& e = eventos_.value(*d.chaveAcesso);
  if (!e.tipoEvento.isEmpty()) return formatarNomeEvento(e.tipoEvento);
  return ManifestacaoTextos::descricao(
      ManifestacaoTextos::tipoDoCodigo(e.codigoEvento).value_or(TipoEventoManifestacao::ciencia));
}

QString ManifestoDestinatarioScreen::textoBadgeAutoSync(bool emExecucao, bool ativo, int minutos) {
  if (emExecucao) return QStringLiteral("Auto-sync: Consultando...");
  if (!ativo) return QStringLiteral("Auto-sync: Desativado");
  const QString horas =
      minutos % 60 == 0 ? QString::number(minutos / 60) : MaskUtils::formatarQuantidade(minutos / 60.0, 1);
  return QStringLiteral("Auto-sync: ") + horas + QStringLiteral("h");
}

void ManifestoDestinatarioScreen::redesenharCabecalho() {
  botaoAmbiente_->setLabel((producao_ ? QStringLiteral("● Produção") : QStringLiteral("● Homologação")) +
                           QStringLiteral("  ▾"));
  botaoManifestar_->setLabel(QStringLiteral("Manifestar (%1)").arg(selecao_.size()));
  botaoManifestar_->setVisible(!selecao_.isEmpty());
  badgeAutoSync_->setLabel(
      textoBadgeAutoSync(DfeManifestoBackgroundService::instance().executando(), autoSyncAtivo_, autoSyncIntervalo_));
  botaoSincronizar_->setLabel(consultando_ ? QStringLiteral("Sincronizando...") : QStringLiteral("Sincronizar SEFAZ"));
  botaoSincronizar_->setIconName(consultando_ ? QStringLiteral("sync") : QStringLiteral("cloud_download"));
  botaoSincronizar_->setEnabled(!consultando_);
}

void ManifestoDestinatarioScreen::redesenhar() {
  redesenharCabecalho();
  AppListBars::clearSummary(resumo_);
  const Contadores& c = contadores_;
  resumo_->addWidget(new SummaryHeader(
      {{QStringLiteral("Total de Notas"), QString::number(c.total), QStringLiteral("consultadas no banco"), {}, {}},
       {QStringLiteral("Sem Manifestação"),
        QString::number(c.semManifestacao),
        QStringLiteral("pendentes de ação"),
        QColor(0xEA, 0x58, 0x0C),
        {}},
       {QStringLiteral("Manifestadas"),
        QString::number(c.manifestadas),
        QStringLiteral("com evento registrado"),
        kMdVerde,
        {}},
       {QStringLiteral("XMLs Baixados"),
        QString::number(c.xmlCompleto),
        QStringLiteral("completos armazenados"),
        AppColors::primary(),
        {}},
       {QStringLiteral("Entradas ERP"),
        QString::number(c.entradas),
        QStringLiteral("importadas / ativas"),
        AppColors::primary(),
        {}}},
      QStringLiteral("TOTALIZADORES")));

  QList<QVariantMap> linhas;
  for (int i = 0; i < documentos_.size(); ++i) {
    const DfeDocumentoModel& d = documentos_.at(i);
    const bool completo = d.disponibilidadeDocumento == DisponibilidadeDocumento::xmlCompletoDisponivel;
    std::optional<StatusPreEntrada> entrada;
    if (d.chaveAcesso && entradas_.contains(*d.chaveAcesso)) entrada = entradas_.value(*d.chaveAcesso);
    QColor corManif = kMdAmbar;
    if (d.chaveAcesso && eventos_.contains(*d.chaveAcesso)) {
      const auto tipo = ManifestacaoTextos::tipoDoCodigo(eventos_.value(*d.chaveAcesso).codigoEvento)
                            .value_or(TipoEventoManifestacao::ciencia);
      corManif = tipo == TipoEventoManifestacao::confirmacao       ? kMdVerde
                 : tipo == TipoEventoManifestacao::desconhecimento ? kMdCinza
                 : tipo == TipoEventoManifestacao::naoRealizada    ? kMdVermelho
                                                                   : AppColors::primary();
    }
    QColor corEntrada = kMdCinza;
    if (entrada) {
      switch (*entrada) {
        case StatusPreEntrada::prontaParaEntrada:
        case StatusPreEntrada::classificada:
        case StatusPreEntrada::entradaConcluida:
        case StatusPreEntrada::processada:
          corEntrada = kMdVerde;
          break;
        case StatusPreEntrada::cancelada:
        case StatusPreEntrada::comPendencias:
          corEntrada = kMdVermelho;
          break;
        case StatusPreEntrada::aguardandoConferencia:
        case StatusPreEntrada::emConferencia:
        case StatusPreEntrada::aguardandoClassificacao:
        case StatusPreEntrada::entradaParcial:
          corEntrada = kMdAmbar;
          break;
        case StatusPreEntrada::importada:
        case StatusPreEntrada::aguardandoMercadoria:
          corEntrada = AppColors::primary();
          break;
        default:
          break;
      }
    }
    const QString doc = d.cnpjEmitente ? MaskUtils::formatarCpfCnpj(*d.cnpjEmitente) : QString();
    const QString correcao = d.chaveAcesso ? correcoes_.value(*d.chaveAcesso) : QString();
    linhas << QVariantMap{
        {QStringLiteral("posicao"), QString::number(i + 1)},
        {QStringLiteral("emitente"), d.nomeEmitente.value_or(QStringLiteral("Emitente Não Informado")) +
                                         (doc.isEmpty() ? QString() : QStringLiteral("\n") + doc)},
        {QStringLiteral("chave"), QStringLiteral("NF-e ") + d.numeroNfe.value_or(QStringLiteral("S/N")) +
                                      QStringLiteral(" • Série ") + d.serie.value_or(QStringLiteral("1")) +
                                      mdAvisosDaNota(d, correcao) + QStringLiteral("\n") +
                                      d.chaveAcesso.value_or(QString())},
        {QStringLiteral("emissao"),
         d.dataEmissao ? d.dataEmissao->toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—")},
        {QStringLiteral("valor"), CurrencyFormatter::formatCentavos(d.valorTotalCentavos.value_or(0))},
        {QStringLiteral("manifestacao"), rotuloManifestacao(d)},
        {QStringLiteral("corManifestacao"), corManif},
        {QStringLiteral("xml"), !completo           ? QStringLiteral("Apenas Resumo")
                                : naoAutenticado(d) ? QStringLiteral("XML Baixado\n") + *d.motivoErro
                                                    : QStringLiteral("XML Baixado")},
        {QStringLiteral("naoAutenticado"), completo && naoAutenticado(d)},
        {QStringLiteral("completo"), completo},
        {QStringLiteral("entrada"), rotuloEntrada(entrada)},
        {QStringLiteral("corEntrada"), corEntrada}};
  }
  tabela_->setItems(linhas);
  tabela_->setLoading(carregando_ && documentos_.isEmpty());
  tabela_->setLoadingMore(carregandoMais_);
  tabela_->setHasReachedEnd(!maisPaginas_);
  tabela_->setTotalCount(contadores_.total >= 1 ? contadores_.total : static_cast<int>(documentos_.size()));
}

QList<DfeDocumentoModel> ManifestoDestinatarioScreen::filtrarPorManifestacao(
    const QList<DfeDocumentoModel>& lote) const {
  if (filtroManifestacao_ == QLatin1String("TODAS")) return lote;
  QList<DfeDocumentoModel> out;
  for (const DfeDocumentoModel& d : lote) {
    const bool tem = d.chaveAcesso && eventos_.contains(*d.chaveAcesso);
    if (filtroManifestacao_ == QLatin1String("SEM_MANIFESTACAO")) {
      if (!tem) out << d;
    } else if (tem && eventos_.value(*d.chaveAcesso).codigoEvento == filtroManifestacao_) {
      out << d;
    }
  }
  return out;
}

void ManifestoDestinatarioScreen::buscar(bool reset, std::function<void()> depois) {
  if (!reset) carregandoMais_ = true;
  const bool contar = reset && !ambienteDefinido_;
  const int offset = reset ? 0 : offset_;
  const QString busca = busca_;
  const QString situacao = filtroSituacao_;
  const std::optional<bool> ambiente = ambienteDefinido_ ? std::optional<bool>(producao_) : std::nullopt;
  const std::optional<EmpresaModel> empresaAtual = empresa_;
  QPointer<ManifestoDestinatarioScreen> self(this);
  runInBackground<Carga>(
      this,
      [contar, offset, busca, situacao, ambiente, empresaAtual] {
        Carga c;
        c.contar = contar;
        const std::shared_ptr<Database> db = DatabaseHelper::instance().database();
        DatabaseMigrations::garantirEstruturaFiscal(*db);
        c.empresa = empresaAtual ? empresaAtual : EmpresaRepository(db).getEmpresaPrincipal();
        if (!c.empresa) return c;
        const auto fiscal = FiscalConfigRepository(db).getPorEmpresaId(c.empresa->id);
        c.temConfiguracao = fiscal.has_value();
        c.producaoConfig = !fiscal || fiscal->ambiente == AmbienteFiscal::producao;
        const bool prod = ambiente.value_or(c.producaoConfig);
        const QString amb = prod ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
        OutboxNulo semOutbox;
        DfeDocumentRepository docs(db, semOutbox);
        DfeDocumentRepository::Filtro f;
        f.empresaId = c.empresa->id;
        f.ambiente = amb;
        f.limit = kPagina;
        f.offset = offset;
        f.buscaChaveOuNumero = busca;
        if (situacao != QLatin1String("TODAS")) f.situacaoFiscal = DfeTextos::situacaoDe(situacao);
        c.pagina = docs.listarDocumentos(f);
        QStringList chaves;
        for (const DfeDocumentoModel& d : c.pagina)
          if (d.chaveAcesso) chaves << *d.chaveAcesso;
        c.correcoes = docs.correcoesDasNotas(c.empresa->id, chaves);
        const auto mapa = ManifestacaoEventoRepository(db, semOutbox).obterMapaUltimosEventos(amb, c.empresa->id);
        for (auto it = mapa.eventos.cbegin(); it != mapa.eventos.cend(); ++it) c.eventos.insert(it.key(), it.value());
        const QList<PreEntradaModel> entradas =
            PreEntradaRepository(db, semOutbox).listarPorEmpresa(c.empresa->id, {}, {}, 1000);
        for (const PreEntradaModel& p : entradas)
          if (!p.chaveNfe.isEmpty()) c.entradas.insert(p.chaveNfe, p.status);
        const QList<DfeDocumentoModel> todos = docs.listarPorEmpresa(c.empresa->id, amb);
        c.contadores.total = static_cast<int>(todos.size());
        for (const DfeDocumentoModel& d : todos) {
          const bool tem = d.chaveAcesso && c.eventos.contains(*d.chaveAcesso);
          tem ? ++c.contadores.manifestadas : ++c.contadores.semManifestacao;
          if (d.disponibilidadeDocumento == DisponibilidadeDocumento::xmlCompletoDisponivel) ++c.contadores.xmlCompleto;
          if (d.chaveAcesso && c.entradas.contains(*d.chaveAcesso)) ++c.contadores.entradas;
        }
        const ConfiguracaoRepository cfg(db);
        c.autoSyncAtivo = DfeManifestoBackgroundService::ativo(cfg.get(QStringLiteral("dfe_manifesto_sync_ativo")));
        c.autoSyncIntervalo =
            DfeManifestoBackgroundService::intervaloMinutos(cfg.get(QStringLiteral("dfe_manifesto_sync_intervalo")));
        return c;
      },
      [self, reset, depois](Carga c, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          Log::warn(QStringLiteral("[UI-MANIFESTO] Erro ao carregar notas: ") + describeException(erro));
          c = Carga{};
          c.empresa = self->empresa_;
        }
        self->aplicarCarga(c, reset);
        if (depois) depois();
        emit self->recarregado();
      });
}

void ManifestoDestinatarioScreen::aplicarCarga(const Carga& c, bool reset) {
  empresa_ = c.empresa;
  if (!ambienteDefinido_ && c.empresa) {
    producao_ = c.producaoConfig;
    ambienteDefinido_ = true;
  }
  eventos_ = c.eventos;
  entradas_ = c.entradas;
  if (reset) correcoes_.clear();
  for (auto it = c.correcoes.cbegin(); it != c.correcoes.cend(); ++it) correcoes_.insert(it.key(), it.value());
  contadores_ = c.contadores;
  autoSyncAtivo_ = c.autoSyncAtivo;
  autoSyncIntervalo_ = c.autoSyncIntervalo;
  const QList<DfeDocumentoModel> filtrados = filtrarPorManifestacao(c.pagina);
  if (reset) {
    documentos_ = filtrados;
    offset_ = static_cast<int>(c.pagina.size());
  } else {
    documentos_ += filtrados;
    offset_ += static_cast<int>(c.pagina.size());
  }
  maisPaginas_ = c.pagina.size() == kPagina;
  carregando_ = false;
  carregandoMais_ = false;
  redesenhar();
}

void ManifestoDestinatarioScreen::recarregarNotasEIndicadores(std::function<void()> depois) {
  selecao_.clear();
  carregando_ = true;
  buscar(true, std::move(depois));
}

void ManifestoDestinatarioScreen::alternarSelecao(int linha) {
  if (linha < 0 || linha >= documentos_.size() || !documentos_.at(linha).chaveAcesso) return;
  const QString chave = *documentos_.at(linha).chaveAcesso;
  if (selecao_.contains(chave))
    selecao_.removeAll(chave);
  else
    selecao_ << chave;
  redesenhar();
}

void ManifestoDestinatarioScreen::selecionarTodas(bool marcar) {
  if (!marcar) {
    selecao_.clear();
  } else {
    for (const DfeDocumentoModel& d : documentos_)
      if (d.chaveAcesso && !selecao_.contains(*d.chaveAcesso)) selecao_ << *d.chaveAcesso;
  }
  redesenhar();
}

void ManifestoDestinatarioScreen::definirFiltroManifestacao(const QString& valor) {
  filtroManifestacao_ = valor.isEmpty() ? QStringLiteral("TODAS") : valor;
  buscar(true);
}

void ManifestoDestinatarioScreen::definirFiltroSituacao(const QString& valor) {
  filtroSituacao_ = valor.isEmpty() ? QStringLiteral("TODAS") : valor;
  buscar(true);
}

void ManifestoDestinatarioScreen::definirBusca(const QString& texto) {
  busca_ = texto;
  debounce_->start();
}

void ManifestoDestinatarioScreen::alterarAmbienteFiscal(bool producao) {
  if (producao == producao_) return;
  producao_ = producao;
  ambienteDefinido_ = true;
  // only this screen's view changes: emission and the other fiscal features keep theirs
  AppToast::info(this, QStringLiteral("Exibindo notas do ambiente de ") + textoAmbiente() +
                           QStringLiteral(". A configuração fiscal da empresa não foi alterada."));
  recarregarNotasEIndicadores();
}

bool ManifestoDestinatarioScreen::avisarCnpjAlfanumerico() {
  if (!empresa_) return false;
  bool letras = false;
  for (QChar c : DocumentNormalizer::normalizeCnpj(empresa_->cnpj)) letras = letras || c.isLetter();
  if (!letras) return false;
  auto* d = AppConfirmDialog::showBlocked(
      this, QStringLiteral("CNPJ alfanumérico ainda não aceito pela SEFAZ"),
      QStringLiteral("O serviço nacional de Distribuição de DF-e e a Manifestação do Destinatário da SEFAZ ainda não "
                     "aceitam CNPJ com letras: os leiautes publicados exigem os 14 dígitos numéricos. A consulta das "
                     "notas emitidas contra a empresa e as manifestações ficam indisponíveis até a SEFAZ publicar o "
                     "leiaute que aceite o CNPJ alfanumérico. Nada foi enviado."),
      QStringLiteral("Entendi"), [] {});
  d->setObjectName(QStringLiteral("avisoCnpjAlfanumerico"));
  return true;
}

void ManifestoDestinatarioScreen::sincronizarComSefazComConfirmacao() {
  if (!empresa_ || consultando_) return;
  if (avisarCnpjAlfanumerico()) return;
  const QString empresaId = empresa_->id;
  const QString amb = ambienteTexto();
  QPointer<ManifestoDestinatarioScreen> self(this);
  runInBackground<DfeCooldown>(
      this, [amb, empresaId] { return DfeSyncService::instance().verificarCooldownConsumoIndevido(amb, empresaId); },
      [self](DfeCooldown c, std::exception_ptr erro) {
        if (!self) return;
        if (erro || !c.emCooldown) {
          self->executarBuscaSefaz(false);
          return;
        }
        auto* conteudo = new QWidget;
        auto* col = new QVBoxLayout(conteudo);
        col->addWidget(
            mdRotulo(QStringLiteral("A última consulta online à SEFAZ não localizou novos documentos para o "
                                    "CNPJ da empresa.")));
        col->addWidget(
            mdRotulo(QStringLiteral("A regra oficial da SEFAZ exige um intervalo de 1 hora entre consultas para "
                                    "evitar a rejeição por Consumo Indevido (cStat 656).")));
        col->addWidget(
            mdRotulo(QStringLiteral("Tempo restante para nova consulta: %1 minuto(s).").arg(c.minutosRestantes),
                     QStringLiteral("color:#D97706;font-weight:bold;")));
        col->addWidget(mdRotulo(
            QStringLiteral("Recomendamos pesquisar diretamente nas notas já salvas no banco de dados local.")));
        auto* local = AppButton::secondary(QStringLiteral("Pesquisar no Banco Local"), [] {});
        auto* forcar = AppButton::primary(QStringLiteral("Forçar Consulta SEFAZ"), [] {});
        AppDialog::Options o;
        o.actions = {local, forcar};
        o.maxWidth = 520;
        auto* d = new AppDialog(self, QStringLiteral("Aviso SEFAZ — Consumo Indevido"), conteudo, o);
        d->setObjectName(QStringLiteral("dialogCooldown"));
        QObject::connect(local, &AppButton::clicked, d, [d, self] {
          d->accept();
          if (self) self->recarregarNotasEIndicadores();
        });
        QObject::connect(forcar, &AppButton::clicked, d, [d, self] {
          d->accept();
          if (self) self->executarBuscaSefaz(true);
        });
        d->openOver();
      });
}

void ManifestoDestinatarioScreen::executarBuscaSefaz(bool ignorarCooldown, std::function<void()> depois) {
  if (!empresa_) return;
  Log::info(QStringLiteral("[UI-MANIFESTO] Disparando sincronização com a SEFAZ para empresa: ") +
            empresa_->razaoSocial + QStringLiteral(" (") + empresa_->cnpj + QStringLiteral(")..."));
  consultando_ = true;
  redesenharCabecalho();
  const QString empresaId = empresa_->id;
  QPointer<ManifestoDestinatarioScreen> self(this);
  runInBackground<DfeSyncResultado>(
      this,
      [empresaId, ignorarCooldown] {
        return DfeSyncService::instance().executarSincronizacao(empresaId, ignorarCooldown);
      },
      [self, depois](DfeSyncResultado r, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          Log::warn(QStringLiteral("[UI-MANIFESTO] Erro na consulta SEFAZ: ") + describeException(erro));
          r = {};
          r.mensagem = describeException(erro);
        }
        Log::info(QStringLiteral(
                      "[UI-MANIFESTO] Sincronização finalizada. Sucesso: %1 | Novos docs: %2 | cStat: %3 | Msg: %4")
                      .arg(r.sucesso ? QStringLiteral("true") : QStringLiteral("false"))
                      .arg(r.documentosNovos)
                      .arg(r.cStat.value_or(QString()), r.mensagem));
        self->recarregarNotasEIndicadores([self, r, depois] {
          if (!self) return;
          self->consultando_ = false;
          self->redesenharCabecalho();
          if (r.documentosComFalha > 0)
            AppToast::warning(self, r.mensagem);  // what was read is kept; the rest is asked for again
          else if (!r.sucesso)
            AppToast::error(self, QStringLiteral("Falha na consulta SEFAZ: ") + r.mensagem);
          else if (r.documentosNovos == 0)
            AppToast::info(self, QStringLiteral("Consulta SEFAZ concluída. Todos os documentos já estão atualizados no "
                                                "banco local."));
          else
            AppToast::success(self,
                              QStringLiteral("Consulta SEFAZ concluída: %1 novo(s) documento(s) recebidos e salvos "
                                             "no banco local.")
                                  .arg(r.documentosNovos));
          if (depois) depois();
        });
      });
}

void ManifestoDestinatarioScreen::importarParaEntrada(int linha) {
  if (!empresa_ || linha < 0 || linha >= documentos_.size()) return;
  const DfeDocumentoModel d = documentos_.at(linha);
  QPointer<ManifestoDestinatarioScreen> self(this);
  if (d.chaveAcesso && entradas_.contains(*d.chaveAcesso)) {
    const QString chave = *d.chaveAcesso;
    runInBackground<std::optional<PreEntradaModel>>(
        this,
        [chave] {
          OutboxNulo semOutbox;
          return PreEntradaRepository(DatabaseHelper::instance().database(), semOutbox).obterPorChave(chave);
        },
        [self](std::optional<PreEntradaModel> p, std::exception_ptr erro) {
          if (!self) return;
          if (erro) {
            Log::warn(QStringLiteral("Erro ao abrir classificação: ") + describeException(erro));
            return;
          }
          if (p)
            self->deps_.abrirClassificacao(self, p->id, [self] {
              if (self) self->recarregarNotasEIndicadores();
            });
        });
    return;
  }
  if (d.disponibilidadeDocumento != DisponibilidadeDocumento::xmlCompletoDisponivel) {
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("Manifestar Ciência Agora");
    o.cancelText = QStringLiteral("Fechar");
    o.autoClose = false;
    if (!d.chaveAcesso) {
      o.confirmText = QStringLiteral("Fechar");
      o.cancelText.reset();
    }
    const int l = linha;
    const bool temChave = d.chaveAcesso.has_value();
    showBlurredPopup(
        this,
        QStringLiteral("Esta NF-e possui apenas o resumo liberado pela SEFAZ.\n\nPara importar para a Entrada e "
                       "classificar itens no ERP, é obrigatório possuir o arquivo XML completo (procNFe).\n\n"
                       "Efetue a \"Ciência da Operação\" e em seguida clique em \"Sincronizar SEFAZ\" para "
                       "realizar o download do XML da nota."),
        QStringLiteral("XML Completo Necessário"), PopupType::warning, o, [self, l, temChave](std::optional<bool> r) {
          if (self && temChave && r.value_or(false))
            self->abrirDialogManifestacaoIndividual(l, TipoEventoManifestacao::ciencia);
        });
    return;
  }
  const EmpresaModel empresa = *empresa_;
  auto importar = deps_.importarNaEntrada;
  runInBackground<PreEntradaModel>(
      this, [importar, d, empresa] { return importar(d, empresa); },
      [self](PreEntradaModel p, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          showBlurredPopup(self, describeException(erro), QStringLiteral("Não foi possível importar"),
                           PopupType::error);
          return;
        }
        self->deps_.abrirClassificacao(self, p.id, [self] {
          if (self) self->recarregarNotasEIndicadores();
        });
      });
}

QWidget* ManifestoDestinatarioScreen::abrirDialogManifestacaoIndividual(int linha, TipoEventoManifestacao tipo) {
  if (linha < 0 || linha >= documentos_.size() || !documentos_.at(linha).chaveAcesso) return nullptr;
  if (avisarCnpjAlfanumerico()) return nullptr;
  const DfeDocumentoModel d = documentos_.at(linha);
  auto* conteudo = new QWidget;
  auto* col = new QVBoxLayout(conteudo);
  auto* resumo =
      rico(mdRotulo(QStringLiteral("<b>%1</b><br>Chave: %2<br>NF-e: %3 • Série: %4 • Valor: %5")
                        .arg(d.nomeEmitente.value_or(QStringLiteral("Emitente Não Identificado")).toHtmlEscaped(),
                             d.chaveAcesso->toHtmlEscaped(), d.numeroNfe.value_or(QStringLiteral("S/N")),
                             d.serie.value_or(QStringLiteral("1")),
                             CurrencyFormatter::formatCentavos(d.valorTotalCentavos.value_or(0))),
                    QStringLiteral("background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;padding:10px;")));
  resumo->setTextFormat(Qt::RichText);
  col->addWidget(resumo);
  col->addWidget(mdRotulo(QStringLiteral("Selecione o Evento da Manifestação:"), QStringLiteral("font-weight:bold;")));
  auto* grupo = new QButtonGroup(conteudo);
  const QHash<TipoEventoManifestacao, QString> descricoes = {
      {TipoEventoManifestacao::ciencia,
       QStringLiteral("Declara ter ciência da emissão para liberação do XML completo na SEFAZ.")},
      {TipoEventoManifestacao::confirmacao,
       QStringLiteral("Atesta o recebimento efetivo das mercadorias/serviços descritos na NF-e.")},
      {TipoEventoManifestacao::desconhecimento,
       QStringLiteral("Declara que a operação nunca foi solicitada ou contratada pela empresa.")},
      {TipoEventoManifestacao::naoRealizada,
       QStringLiteral("Operação legalmente solicitada mas que não se concretizou (avaria, devolução, extravio).")}};
  for (TipoEventoManifestacao t : kTiposManifestacao)
    col->addWidget(mdCartaoEvento(grupo, t, descricoes.value(t), t == tipo));
  auto* rotuloJust = mdRotulo(QStringLiteral("Justificativa da Operação Não Realizada * (mínimo 15 caracteres):"),
                              QStringLiteral("color:#DC2626;font-weight:bold;"));
  auto* just = new QPlainTextEdit;
  just->setObjectName(QStringLiteral("justificativa"));
  just->setPlaceholderText(QStringLiteral("Ex: Mercadorias devolvidas no ato da entrega por avaria de transporte."));
  just->setFixedHeight(72);
  col->addWidget(rotuloJust);
  col->addWidget(just);
  auto atualizar = [grupo, rotuloJust, just] {
    const bool nr = grupo->checkedId() == static_cast<int>(TipoEventoManifestacao::naoRealizada);
    rotuloJust->setVisible(nr);
    just->setVisible(nr);
  };
  connect(grupo, &QButtonGroup::idClicked, conteudo, atualizar);
  atualizar();
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [] {});
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar e Transmitir"), [] {});
  confirmar->setIconName(QStringLiteral("send"));
  confirmar->setObjectName(QStringLiteral("confirmarManifestacao"));
  AppDialog::Options o;
  o.actions = {cancelar, confirmar};
  o.maxWidth = 760;  // the event cards' descriptions on one line
  auto* dlg = new AppDialog(this, QStringLiteral("Manifestar NF-e"), conteudo, o);
  dlg->setObjectName(QStringLiteral("dialogManifestacaoIndividual"));
  connect(cancelar, &AppButton::clicked, dlg, [dlg] { dlg->reject(); });
  QPointer<ManifestoDestinatarioScreen> self(this);
  const QString chave = *d.chaveAcesso;
  connect(confirmar, &AppButton::clicked, dlg, [self, dlg, grupo, just, chave] {
    const auto t = static_cast<TipoEventoManifestacao>(grupo->checkedId());
    const QString texto = just->toPlainText().trimmed();
    if (t == TipoEventoManifestacao::naoRealizada && texto.size() < 15) {
      AppToast::warning(dlg, QStringLiteral("A justificativa deve conter no mínimo 15 caracteres."));
      return;
    }
    dlg->accept();
    if (self) self->transmitirIndividual(chave, t, texto);
  });
  dlg->openOver();
  return dlg;
}

void ManifestoDestinatarioScreen::transmitirIndividual(const QString& chave, TipoEventoManifestacao tipo,
                                                       const QString& justificativa) {
  if (!empresa_) return;
  const QString empresaId = empresa_->id;
  QPointer<ManifestoDestinatarioScreen> self(this);
  runInBackground<ManifestacaoEnvioResultado>(
      this,
      [chave, empresaId, justificativa, tipo] {
        return ManifestacaoDestinatarioService::instance().transmitirManifestacao(chave, empresaId, justificativa, tipo,
                                                                                  QStringLiteral("Operador"));
      },
      [self](ManifestacaoEnvioResultado r, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          showBlurredPopup(self, describeException(erro), QStringLiteral("Erro ao Manifestar"), PopupType::error);
          return;
        }
        self->recarregarNotasEIndicadores([self, r] {
          if (!self) return;
          showBlurredPopup(
              self,
              QStringLiteral("[cStat %1] %2\nProtocolo: %3")
                  .arg(r.cStat.value_or(QString()), r.mensagem, r.protocolo.value_or(QStringLiteral("N/A"))),
              r.sucesso ? QStringLiteral("Manifestação Registrada na SEFAZ") : QStringLiteral("Aviso SEFAZ"),
              r.sucesso ? PopupType::success : PopupType::warning);
        });
      });
}

QWidget* ManifestoDestinatarioScreen::abrirDialogManifestacaoEmLote() {
  if (!empresa_ || selecao_.isEmpty()) return nullptr;
  if (avisarCnpjAlfanumerico()) return nullptr;
  const QStringList chaves = selecao_;
  const int n = static_cast<int>(chaves.size());
  auto* conteudo = new QWidget;
  auto* col = new QVBoxLayout(conteudo);
  col->addWidget(
      mdRotulo(QStringLiteral("A manifestação será aplicada a todas as %1 notas selecionadas. Cada documento "
                              "receberá seu próprio protocolo fiscal oficial da SEFAZ.")
                   .arg(n),
               QStringLiteral("background:#EFF6FF;color:#1E3A8A;border-radius:8px;padding:10px;")));
  col->addWidget(mdRotulo(QStringLiteral("Selecione o Evento para o Lote:"), QStringLiteral("font-weight:bold;")));
  auto* grupo = new QButtonGroup(conteudo);
  const QHash<TipoEventoManifestacao, QString> descricoes = {
      {TipoEventoManifestacao::ciencia,
       QStringLiteral("Declara conhecimento prévio para baixar o XML completo de todas as notas.")},
      {TipoEventoManifestacao::confirmacao,
       QStringLiteral("Atesta a recepção física das mercadorias de todas as notas do lote.")},
      {TipoEventoManifestacao::desconhecimento,
       QStringLiteral("Rejeita todas as notas selecionadas declarando não terem sido contratadas.")},
      {TipoEventoManifestacao::naoRealizada,
       QStringLiteral("Declara que as operações foram canceladas ou frustradas.")}};
  for (TipoEventoManifestacao t : kTiposManifestacao)
    col->addWidget(mdCartaoEvento(grupo, t, descricoes.value(t), t == TipoEventoManifestacao::ciencia));
  auto* rotuloJust = mdRotulo(QStringLiteral("Justificativa Obrigatória para o Lote (mínimo 15 caracteres):"),
                              QStringLiteral("color:#DC2626;font-weight:bold;"));
  auto* just = new QPlainTextEdit;
  just->setObjectName(QStringLiteral("justificativaLote"));
  just->setPlaceholderText(QStringLiteral("Motivo comum a todas as notas não realizadas..."));
  just->setFixedHeight(56);
  col->addWidget(rotuloJust);
  col->addWidget(just);
  auto* progresso = mdRotulo(QString(), QStringLiteral("color:#0F172A;font-weight:bold;"));
  progresso->setObjectName(QStringLiteral("progressoLote"));
  progresso->hide();
  col->addWidget(progresso);
  auto atualizar = [grupo, rotuloJust, just] {
    const bool nr = grupo->checkedId() == static_cast<int>(TipoEventoManifestacao::naoRealizada);
    rotuloJust->setVisible(nr);
    just->setVisible(nr);
  };
  connect(grupo, &QButtonGroup::idClicked, conteudo, atualizar);
  atualizar();
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [] {});
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar e Transmitir Lote"), [] {});
  confirmar->setIconName(QStringLiteral("send"));
  confirmar->setObjectName(QStringLiteral("confirmarLote"));
  AppDialog::Options o;
  o.actions = {cancelar, confirmar};
  o.maxWidth = 760;  // the event cards' descriptions on one line
  o.dismissible = false;
  auto* dlg = new AppDialog(this, QStringLiteral("Manifestar %1 Notas em Lote").arg(n), conteudo, o);
  dlg->setObjectName(QStringLiteral("dialogManifestacaoLote"));
  connect(cancelar, &AppButton::clicked, dlg, [dlg] { dlg->reject(); });
  QPointer<ManifestoDestinatarioScreen> self(this);
  QPointer<AppDialog> dp(dlg);
  const QString empresaId = empresa_->id;
  connect(
      confirmar, &AppButton::clicked, dlg,
      [self, dp, grupo, just, chaves, empresaId, cancelar, confirmar, progresso, n] {
        const auto t = static_cast<TipoEventoManifestacao>(grupo->checkedId());
        const QString texto = just->toPlainText().trimmed();
        if (t == TipoEventoManifestacao::naoRealizada && texto.size() < 15) {
          AppToast::warning(dp, QStringLiteral("A justificativa deve conter no mínimo 15 caracteres."));
          return;
        }
        cancelar->hide();
        confirmar->hide();
        progresso->setText(QStringLiteral("Transmitindo 0 de %1 notas para a SEFAZ...\nAssinando envelopes digitais e "
                                          "validando protocolos fiscais.")
                               .arg(n));
        progresso->show();
        QPointer<QLabel> pl(progresso);
        runInBackground<ManifestacaoLoteResultado>(
            self,
            [chaves, empresaId, texto, t, pl] {
              return ManifestacaoDestinatarioService::instance().transmitirLoteManifestacao(
                  chaves, empresaId, texto,
                  [pl](int feitos, int total) {
                    QMetaObject::invokeMethod(
                        qApp,
                        [pl, feitos, total] {
                          if (pl)
                            pl->setText(QStringLiteral("Transmitindo %1 de %2 notas para a SEFAZ...\nAssinando "
                                                       "envelopes digitais e validando protocolos fiscais.")
                                            .arg(feitos)
                                            .arg(total));
                        },
                        Qt::QueuedConnection);
                  },
                  t);
            },
            [self, dp](ManifestacaoLoteResultado r, std::exception_ptr erro) {
              if (dp) dp->accept();
              if (!self) return;
              if (erro) {
                showBlurredPopup(self, describeException(erro), QStringLiteral("Erro ao Manifestar"), PopupType::error);
                return;
              }
              self->recarregarNotasEIndicadores([self, r] {
                if (!self) return;
                QString msg = QStringLiteral("Sucessos: %1 de %2.\n").arg(r.sucessos).arg(r.total);
                msg += r.falhas == 0 ? QStringLiteral("Todas as notas foram manifestadas com sucesso.")
                                     : QStringLiteral("Falhas/Rejeições: %1\n").arg(r.falhas) +
                                           r.erros.mid(0, 3).join(QLatin1Char('\n'));
                showBlurredPopup(self, msg, QStringLiteral("Manifestação em Lote Concluída"),
                                 r.falhas == 0 ? PopupType::success : PopupType::warning);
              });
            });
      });
  dlg->openOver();
  return dlg;
}

QWidget* ManifestoDestinatarioScreen::abrirModalDetalhes(int linha) {
  if (linha < 0 || linha >= documentos_.size()) return nullptr;
  const DfeDocumentoModel d = documentos_.at(linha);
  QList<ManifestacaoDestinatarioEventoModel> historico;
  if (d.chaveAcesso && empresa_) {
    OutboxNulo semOutbox;
    try {
      historico = ManifestacaoEventoRepository(DatabaseHelper::instance().database(), semOutbox)
                      .listarPorChave(*d.chaveAcesso, empresa_->id);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[UI-MANIFESTO] Histórico indisponível: ") + QString::fromUtf8(e.what()));
    }
  }
  auto* conteudo = new QWidget;
  auto* col = new QVBoxLayout(conteudo);
  const QString chave = d.chaveAcesso.value_or(QStringLiteral("N/A"));
  auto* caixa = new QWidget;
  auto* cl = new QHBoxLayout(caixa);
  auto* chaveLbl =
      rico(mdRotulo(QStringLiteral("Chave de Acesso Oficial (44 dígitos):<br><span style=\"font-family:monospace;"
                                   "font-size:13px;\">%1</span>")
                        .arg(chave.toHtmlEscaped())));
  chaveLbl->setTextFormat(Qt::RichText);
  chaveLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
  cl->addWidget(chaveLbl, 1);
  QPointer<ManifestoDestinatarioScreen> self(this);
  auto* copiar = AppButton::ghost(QStringLiteral("content_copy"), QString(), [self, chave] {
    QApplication::clipboard()->setText(chave);
    if (self) AppToast::info(self, QStringLiteral("Chave de acesso copiada para a área de transferência."));
  });
  copiar->setToolTip(QStringLiteral("Copiar Chave"));
  copiar->setObjectName(QStringLiteral("copiarChave"));
  cl->addWidget(copiar);
  caixa->setStyleSheet(QStringLiteral("background:#F8FAFC;border-radius:8px;"));
  col->addWidget(caixa);
  const QString disp =
      d.disponibilidadeDocumento == DisponibilidadeDocumento::xmlCompletoDisponivel ? QStringLiteral("XML Completo")
      : d.disponibilidadeDocumento == DisponibilidadeDocumento::eventoDisponivel    ? QStringLiteral("Evento Fiscal")
                                                                                    : QStringLiteral("Apenas Resumo");
  const QList<QPair<QString, QString>> info = {
      {QStringLiteral("Emitente:"), d.nomeEmitente.value_or(QStringLiteral("N/A")) + QStringLiteral(" (") +
                                        MaskUtils::formatarCpfCnpj(d.cnpjEmitente.value_or(QString())) +
                                        QStringLiteral(")")},
      {QStringLiteral("Número / Série:"), QStringLiteral("NF-e nº ") + d.numeroNfe.value_or(QStringLiteral("S/N")) +
                                              QStringLiteral(" • Série ") + d.serie.value_or(QStringLiteral("1"))},
      {QStringLiteral("Data de Emissão:"),
       d.dataEmissao ? d.dataEmissao->toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("N/A")},
      {QStringLiteral("Valor Total:"), CurrencyFormatter::formatCentavos(d.valorTotalCentavos.value_or(0))},
      {QStringLiteral("Situação na SEFAZ:"), mdSituacaoTexto(d.situacaoFiscal)},
      {QStringLiteral("Carta de Correção:"),
       d.chaveAcesso && correcoes_.contains(*d.chaveAcesso) ? correcoes_.value(*d.chaveAcesso) : QStringLiteral("—")},
      {QStringLiteral("Disponibilidade do XML:"), disp},
      {QStringLiteral("NSU do Lote:"), d.nsu}};
  for (const auto& [k, v] : info) {
    auto* linhaW = new QWidget;
    auto* ll = new QHBoxLayout(linhaW);
    ll->setContentsMargins(0, 0, 0, 0);
    auto* kl = mdRotulo(k, QStringLiteral("color:#64748B;"));
    kl->setFixedWidth(160);
    ll->addWidget(kl);
    ll->addWidget(mdRotulo(v, QStringLiteral("color:#0F172A;font-weight:bold;")), 1);
    col->addWidget(linhaW);
  }
  col->addWidget(mdRotulo(QStringLiteral("Histórico de Manifestações Registradas:"),
                          QStringLiteral("font-weight:bold;border-top:1px solid #E2E8F0;padding-top:8px;")));
  if (historico.isEmpty()) {
    col->addWidget(mdRotulo(QStringLiteral("ⓘ Nenhum evento de manifestação foi registrado ainda para esta nota."),
                            QStringLiteral("color:#D97706;")));
  } else {
    for (const ManifestacaoDestinatarioEventoModel& e : historico) {
      const bool ok = e.statusEvento == StatusEventoManifestacao::registrado;
      QString t =
          QStringLiteral("<span style=\"color:%1;\">✔</span> <b>%2 (%3)</b><br>Protocolo: %4 • Data: %5 • Status: %6")
              .arg(ok ? kMdVerde.name() : kMdVermelho.name(), e.tipoEvento.toHtmlEscaped(), e.codigoEvento,
                   e.protocolo.value_or(QStringLiteral("N/A")).toHtmlEscaped(),
                   e.dataEvento.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                   mdStatusEventoTexto(e.statusEvento));
      if (e.justificativa && !e.justificativa->trimmed().isEmpty())
        t += QStringLiteral("<br><i>Justificativa: \"%1\"</i>").arg(e.justificativa->toHtmlEscaped());
      auto* card = rico(mdRotulo(t, QStringLiteral("border:1px solid #E2E8F0;border-radius:8px;padding:8px;")));
      card->setTextFormat(Qt::RichText);
      col->addWidget(card);
      // the registered event as the authority kept it (procEventoNFe), to read and save
      if (e.xmlProc && !e.xmlProc->isEmpty()) {
        XmlGuardado x;
        x.descricao = QStringLiteral("XML do evento: ") + e.tipoEvento;
        x.xml = *e.xmlProc;
        x.nomeArquivo = e.chaveAcesso + QLatin1Char('-') + e.codigoEvento + QLatin1Char('-') +
                        QString::number(e.sequencia).rightJustified(2, QLatin1Char('0')) +
                        QStringLiteral("-procEventoNFe.xml");
        col->addWidget(XmlGuardadoUi::linha(this, x));
      }
    }
  }
  QList<QWidget*> botoes;
  AppDialog* dlg = nullptr;
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), [] {});
  AppButton* baixar = nullptr;
  if (d.disponibilidadeDocumento == DisponibilidadeDocumento::xmlCompletoDisponivel) {
    baixar = AppButton::primary(QStringLiteral("Baixar XML da NF-e"), [] {});
    baixar->setIconName(QStringLiteral("download"));
    baixar->setObjectName(QStringLiteral("baixarXmlDetalhe"));
    botoes << baixar;
  }
  botoes << fechar;
  AppDialog::Options o;
  o.actions = botoes;
  o.maxWidth = 640;
  dlg = new AppDialog(this, QStringLiteral("Detalhes da NF-e e Manifestação"), conteudo, o);
  dlg->setObjectName(QStringLiteral("modalDetalhesNfe"));
  connect(fechar, &AppButton::clicked, dlg, [dlg] { dlg->reject(); });
  if (baixar)
    connect(baixar, &AppButton::clicked, dlg, [dlg, self, linha] {
      dlg->accept();
      if (self) self->baixarXmlIndividual(linha);
    });
  dlg->openOver();
  return dlg;
}

QWidget* ManifestoDestinatarioScreen::abrirModalOrientacoes() {
  auto* conteudo = new QWidget;
  auto* col = new QVBoxLayout(conteudo);
  col->addWidget(
      mdRotulo(QStringLiteral("O Manifesto do Destinatário permite que sua empresa se posicione legalmente perante a "
                              "SEFAZ sobre todas as notas fiscais emitidas contra o seu CNPJ:")));
  const QList<std::tuple<QString, QColor, QString>> itens = {
      {QStringLiteral("1. Ciência da Operação (210210)"), AppColors::primary(),
       QStringLiteral(
           "Registra que sua empresa tomou conhecimento da emissão da nota, sem atestar a entrega ainda. É este "
           "evento que autoriza a SEFAZ a liberar o arquivo XML completo (procNFe) para download.")},
      {QStringLiteral("2. Confirmação da Operação (210200)"), kMdVerde,
       QStringLiteral(
           "Atesta o recebimento físico e legal das mercadorias na sua empresa. Impede que o emitente cancele a "
           "nota indevidamente e formaliza a idoneidade fiscal.")},
      {QStringLiteral("3. Desconhecimento da Operação (210220)"), kMdCeu,
       QStringLiteral(
           "Declara que sua empresa não solicitou a compra e desconhece a operação. Protege seu CNPJ contra notas "
           "\"frias\" e fraudes fiscais.")},
      {QStringLiteral("4. Operação não Realizada (210240)"), kMdVermelho,
       QStringLiteral(
           "Informa que a operação foi contratada mas frustrada (avaria no transporte, devolução no ato ou roubo "
           "de carga). Requer justificativa mínima de 15 caracteres.")}};
  for (const auto& [titulo, cor, texto] : itens) {
    col->addWidget(mdRotulo(titulo, QStringLiteral("font-weight:bold;color:%1;").arg(cor.name())));
    col->addWidget(mdRotulo(texto, QStringLiteral("color:#64748B;")));
  }
  auto* fechar = AppButton::primary(QStringLiteral("Fechar"), [] {});
  AppDialog::Options o;
  o.actions = {fechar};
  o.maxWidth = 600;
  auto* dlg = new AppDialog(this, QStringLiteral("Orientações Oficiais — Manifesto do Destinatário"), conteudo, o);
  dlg->setObjectName(QStringLiteral("modalOrientacoes"));
  connect(fechar, &AppButton::clicked, dlg, [dlg] { dlg->reject(); });
  dlg->openOver();
  return dlg;
}

QWidget* ManifestoDestinatarioScreen::abrirDialogConfiguracaoAutoSync() {
  static const QList<std::pair<int, QString>> kIntervalos = {{60, QStringLiteral("60 min (1 hora — Padrão SEFAZ)")},
                                                             {120, QStringLiteral("120 min (2 horas)")},
                                                             {240, QStringLiteral("240 min (4 horas)")},
                                                             {360, QStringLiteral("360 min (6 horas)")},
                                                             {720, QStringLiteral("720 min (12 horas)")},
                                                             {1440, QStringLiteral("1.440 min (24 horas)")}};
  auto* conteudo = new QWidget;
  auto* col = new QVBoxLayout(conteudo);
  col->addWidget(mdRotulo(QStringLiteral("Consulta periódica de novas notas fiscais sem intervenção"),
                          QStringLiteral("color:#64748B;")));
  auto* ativo = new QCheckBox(QStringLiteral("Ativar busca automática em segundo plano"));
  ativo->setObjectName(QStringLiteral("autoSyncAtivo"));
  ativo->setChecked(autoSyncAtivo_);
  col->addWidget(ativo);
  col->addWidget(mdRotulo(QStringLiteral("O sistema baixará resumos de novas NF-e emitidas para seu CNPJ."),
                          QStringLiteral("color:#64748B;")));
  auto* intervalo = new QComboBox;
  intervalo->setObjectName(QStringLiteral("autoSyncIntervalo"));
  int atual = 0;
  for (int i = 0; i < kIntervalos.size(); ++i) {
    intervalo->addItem(kIntervalos[i].second, kIntervalos[i].first);
    if (kIntervalos[i].first == autoSyncIntervalo_) atual = i;
  }
  intervalo->setCurrentIndex(atual);
  col->addWidget(
      mdRotulo(QStringLiteral("Intervalo de Consulta: (Mínimo 60 min (SEFAZ))"), QStringLiteral("font-weight:bold;")));
  col->addWidget(intervalo);
  auto* status = mdRotulo(QStringLiteral("Verificando condições..."), QStringLiteral("color:#64748B;"));
  status->setObjectName(QStringLiteral("autoSyncStatus"));
  col->addWidget(status);
  col->addWidget(
      mdRotulo(QStringLiteral("Regra SEFAZ (cStat 656): Consultas repetidas em intervalo menor que 60 minutos causam "
                              "o bloqueio temporário do CNPJ por Consumo Indevido. Empresas sem certificado A1 ou em "
                              "modo Não-Fiscal nunca sincronizam em segundo plano."),
               QStringLiteral("background:#FFFBEB;color:#92400E;border-radius:8px;padding:8px;")));
  auto sincronizar = [ativo, intervalo] { intervalo->setEnabled(ativo->isChecked()); };
  connect(ativo, &QCheckBox::toggled, conteudo, sincronizar);
  sincronizar();
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [] {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Parâmetros"), [] {});
  salvar->setIconName(QStringLiteral("check"));
  salvar->setObjectName(QStringLiteral("salvarAutoSync"));
  AppDialog::Options o;
  o.actions = {cancelar, salvar};
  o.maxWidth = 560;
  auto* dlg = new AppDialog(this, QStringLiteral("Sincronização Automática SEFAZ (DF-e)"), conteudo, o);
  dlg->setObjectName(QStringLiteral("dialogAutoSync"));
  connect(cancelar, &AppButton::clicked, dlg, [dlg] { dlg->reject(); });
  QPointer<QLabel> sp(status);
  QPointer<ManifestoDestinatarioScreen> self(this);
  // the verdict of the moment the dialog opens, as the background check would see it
  DfeManifestoBackgroundService::instance().verificarElegibilidade([sp](bool elegivel, QString motivo, int minutos) {
    if (!sp) return;
    QString t = (elegivel ? QStringLiteral("✔ Empresa Apta para Sincronização Automática\n")
                          : QStringLiteral("ⓘ Condição de Bloqueio Detectada\n")) +
                motivo;
    if (minutos > 0) t += QStringLiteral("\nAguarde %1 minuto(s) para a liberação da SEFAZ.").arg(minutos);
    sp->setText(t);
    sp->setStyleSheet(elegivel ? QStringLiteral("background:#F0FDF4;color:#166534;border-radius:8px;padding:8px;")
                               : QStringLiteral("background:#FEF2F2;color:#991B1B;border-radius:8px;padding:8px;"));
    if (motivo.contains(QStringLiteral("Não-Fiscal")) || motivo.contains(QStringLiteral("não fiscal"))) {
      if (auto* w = sp->parentWidget()) {
        if (auto* a = w->findChild<QCheckBox*>(QStringLiteral("autoSyncAtivo"))) a->setEnabled(false);
        if (auto* i = w->findChild<QComboBox*>(QStringLiteral("autoSyncIntervalo"))) i->setEnabled(false);
      }
    }
  });
  connect(salvar, &AppButton::clicked, dlg, [dlg, self, ativo, intervalo] {
    const bool liga = ativo->isChecked();
    const int minutos = std::max(60, intervalo->currentData().toInt());
    try {
      ConfiguracaoRepository cfg;
      {
        // the automatic search is a setting of the company's
        const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar a busca automática de notas"));
        cfg.setAll(
            {{QStringLiteral("dfe_manifesto_sync_ativo"), liga ? QStringLiteral("true") : QStringLiteral("false")},
             {QStringLiteral("dfe_manifesto_sync_intervalo"), QString::number(minutos)}});
      }
      const bool lidoAtivo = DfeManifestoBackgroundService::ativo(cfg.get(QStringLiteral("dfe_manifesto_sync_ativo")));
      const int lidoIntervalo =
          DfeManifestoBackgroundService::intervaloMinutos(cfg.get(QStringLiteral("dfe_manifesto_sync_intervalo")));
      DfeManifestoRestart::reiniciar();
      dlg->accept();
      if (!self) return;
      self->autoSyncAtivo_ = lidoAtivo;
      self->autoSyncIntervalo_ = lidoIntervalo;
      self->redesenharCabecalho();
      if (lidoAtivo == liga && lidoIntervalo == minutos)
        AppToast::success(self, QStringLiteral("Configurações de sincronização SEFAZ salvas com sucesso."));
    } catch (const std::exception& e) {
      AppToast::error(dlg, QStringLiteral("Não foi possível salvar: ") + QString::fromUtf8(e.what()));
    }
  });
  dlg->openOver();
  return dlg;
}

void ManifestoDestinatarioScreen::baixarXmlIndividual(int linha) {
  if (linha < 0 || linha >= documentos_.size()) return;
  const DfeDocumentoModel& d = documentos_.at(linha);
  if (d.disponibilidadeDocumento != DisponibilidadeDocumento::xmlCompletoDisponivel) {
    showBlurredPopup(
        this,
        QStringLiteral("Este documento está disponível atualmente apenas como RESUMO (resNFe).\n\nPara que a "
                       "SEFAZ disponibilize o XML completo (procNFe), realize primeiro a \"Ciência da "
                       "Operação\" ou a \"Confirmação da Operação\" e consulte novamente a SEFAZ."),
        QStringLiteral("XML Completo Indisponível"), PopupType::warning);
    return;
  }
  const DfeExportacaoXml r = DfeDocumentService::instance().exportarXmlIndividual(d);
  if (r.sucesso)
    AppToast::success(this, QStringLiteral("XML exportado com sucesso: ") + r.filePath.value_or(QString()));
}

void ManifestoDestinatarioScreen::exportarLoteXmlZip() {
  if (!empresa_) return;
  if (selecao_.isEmpty()) {
    AppToast::warning(this, QStringLiteral("Selecione notas para exportar os XMLs em lote (ZIP)."));
    return;
  }
  QList<DfeDocumentoModel> docs;
  for (const DfeDocumentoModel& d : documentos_)
    if (d.chaveAcesso && selecao_.contains(*d.chaveAcesso)) docs << d;
  const DfeExportacaoZip r = DfeDocumentService::instance().exportarLoteZip(docs, empresa_->id);
  showBlurredPopup(this, r.mensagem, QStringLiteral("Exportação em Lote"),
                   r.sucesso ? PopupType::success : PopupType::info);
}

QList<QStringList> ManifestoDestinatarioScreen::linhasCsv() const {
  QList<QStringList> out;
  for (const DfeDocumentoModel& d : documentos_) {
    const qint64 v = d.valorTotalCentavos.value_or(0);
    const QString manif = d.chaveAcesso && eventos_.contains(*d.chaveAcesso) ? eventos_.value(*d.chaveAcesso).tipoEvento
                                                                             : QStringLiteral("Sem manifestação");
    out << QStringList{d.dataEmissao ? d.dataEmissao->toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QString(),
                       d.numeroNfe.value_or(QString()),
                       d.serie.value_or(QStringLiteral("1")),
                       d.nomeEmitente.value_or(QString()),
                       d.cnpjEmitente.value_or(QString()),
                       QStringLiteral("%1%2.%3")
                           .arg(v < 0 ? QStringLiteral("-") : QString())
                           .arg(std::abs(v) / 100)
                           .arg(std::abs(v) % 100, 2, 10, QLatin1Char('0')),
                       mdSituacaoTexto(d.situacaoFiscal),
                       manif,
                       d.chaveAcesso.value_or(QString())};
  }
  return out;
}

void ManifestoDestinatarioScreen::exportarListaCsv() {
  if (documentos_.isEmpty()) return;
  ExportService::Listagem l;
  l.nomeArquivo = QStringLiteral("manifesto_notas");
  l.titulo = QStringLiteral("Manifesto do Destinatário");
  l.colunas = {QStringLiteral("Emissao"),  QStringLiteral("NFe"),          QStringLiteral("Serie"),
               QStringLiteral("Emitente"), QStringLiteral("CNPJ"),         QStringLiteral("Valor"),
               QStringLiteral("Situacao"), QStringLiteral("Manifestacao"), QStringLiteral("Chave")};
  l.linhas = linhasCsv();
  ExportService::exportarListagem(this, l);
}
