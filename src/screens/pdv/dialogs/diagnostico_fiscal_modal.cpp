/*
 * Shows how ready the terminal is to issue NFC-e: a banner with the overall state, four pillars
 * for company, certificate, parameters and CSC, and the list of checks. exibir builds the dialog
 * around a scroll area and draws whatever report fontes.relatorio returns at that moment, then
 * asks for a revalidation and draws again when it ends. Each redraw replaces the whole body
 * through preencher, so no label has to be updated in place. The callbacks can outlive the dialog
 * or its context widget, so they test guarded pointers before touching either.
 */
#include "screens/pdv/dialogs/diagnostico_fiscal_modal.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "core/icons/material_icons.h"
#include "core/widgets/app_dialog.h"
#include "screens/pdv/pdv_status_badges.h"
#include "widgets/button/app_button.h"

namespace {

// icone is a Material icon name and cor a hex colour, which goes into the style sheets of the
// frame, the icon and the title alike.
struct BannerDiagnostico {
  QString titulo, texto, icone, cor;
};

// A missing report, a missing configuration and a switched-off emitirNfce all count as off. A true
// result therefore also proves that r and r->configuracao are set, which bannerDe relies on when
// it dereferences them.
bool emissaoLigada(const std::optional<RelatorioDiagnosticoFiscal>& r) {
  return r && r->configuracao && r->configuracao->emitirNfce;
}

// The first match wins, so the order sets the priority. With emission off, blocking items do not
// reach the banner, though the list below still shows them. With emission on, a terminal in
// homologação that has 2 blocking items gets the pending banner with "2 pendências", not the test
// one. Warnings have no banner of their own.
BannerDiagnostico bannerDe(const std::optional<RelatorioDiagnosticoFiscal>& r) {
  if (!emissaoLigada(r))
    return {QStringLiteral("Terminal em Modo Não-Fiscal (Gerencial)"),
            QStringLiteral("A emissão de NFC-e está desabilitada para esta empresa. O PDV registrará vendas gerenciais "
                           "sem transmissão à SEFAZ."),
            QStringLiteral("receipt_long"), QStringLiteral("#64748B")};
  if (r->statusGeral() == SeveridadeDiagnostico::bloqueante)
    return {QStringLiteral("NFC-e Pendente: Configuração Incompleta (%1 pendências)").arg(r->totalBloqueantes()),
            QStringLiteral("O parâmetro de NFC-e está ativo, porém faltam requisitos obrigatórios para autorização na "
                           "SEFAZ (como Certificado Digital A1 ou CSC)."),
            QStringLiteral("warning"), QStringLiteral("#D97706")};
  if (r->configuracao->ambiente == AmbienteFiscal::homologacao)
    return {QStringLiteral("Terminal Operando em Homologação (Testes SEFAZ)"),
            QStringLiteral("Todas as notas transmitidas serão processadas pelo ambiente de homologação oficial e não "
                           "geram obrigações fiscais."),
            QStringLiteral("science"), QStringLiteral("#CA8A04")};
  return {QStringLiteral("Terminal Fiscal Ativo (Produção Oficial)"),
          QStringLiteral("Configuração completa e validada. O terminal está autorizado para transmissão e emissão "
                         "fiscal em Produção com valor fiscal real."),
          QStringLiteral("verified"), QStringLiteral("#16A34A")};
}

QLabel* iconeDiagnostico(const QString& nome, const QString& cor, int px, QWidget* parent) {
  // The icon font has to be loaded before the glyph and the font are requested from it.
  MaterialIcons::ensureLoaded();
  auto* l = new QLabel(MaterialIcons::glyph(nome), parent);
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1;").arg(cor));
  return l;
}

QLabel* textoDiagnostico(const QString& t, const QString& estilo, QWidget* parent) {
  auto* l = new QLabel(t, parent);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  return l;
}

// corpo must be a new widget without a layout, since Qt does not replace a layout that is already
// installed. An empty r is accepted and gives the placeholder texts.
void preencher(QWidget* corpo, const std::optional<RelatorioDiagnosticoFiscal>& r,
               const std::function<void(const QString&)>& corrigir) {
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  const BannerDiagnostico b = bannerDe(r);
  auto* banner = new QFrame(corpo);
  banner->setObjectName(QStringLiteral("bannerDiagnostico"));
  // The selector ties the border to this one frame. QLabel derives from QFrame, so a rule without
  // the object name would also draw a border around the labels inside.
  banner->setStyleSheet(QStringLiteral("QFrame#bannerDiagnostico{border:1px solid %1;border-radius:10px;}").arg(b.cor));
  auto* bh = new QHBoxLayout(banner);
  bh->addWidget(iconeDiagnostico(b.icone, b.cor, 24, banner), 0, Qt::AlignTop);
  auto* bv = new QVBoxLayout;
  auto* bt = textoDiagnostico(b.titulo, QStringLiteral("font-weight:800;color:%1;font-size:13px;").arg(b.cor), banner);
  bt->setObjectName(QStringLiteral("tituloBanner"));
  bv->addWidget(bt);
  bv->addWidget(textoDiagnostico(b.texto, QStringLiteral("color:#334155;font-size:12px;"), banner));
  bh->addLayout(bv, 1);
  v->addWidget(banner);

  const bool ligada = emissaoLigada(r);
  // Flattens the two levels, report and part, into one optional each, so the code below needs a
  // single test per part.
  const auto empresa = r ? r->empresa : std::nullopt;
  const auto config = r ? r->configuracao : std::nullopt;
  const auto cert = r ? r->certificado : std::nullopt;
  // The flag passed near the end needs more than a registered company: its inscrição estadual must
  // be filled in too. Without it the pillar reads "IE: Ausente" and the flag is false.
  auto* p1 = pdvInfoPilar(
      QStringLiteral("store"), empresa ? empresa->nomeExibicao() : QStringLiteral("Não cadastrada"),
      empresa ? QStringLiteral("CNPJ: ") + empresa->cnpjFormatado() : QStringLiteral("Cadastre a empresa"),
      empresa ? QStringLiteral("UF: ") + empresa->uf + QStringLiteral(" • IE: ") +
                    (empresa->inscricaoEstadual && !empresa->inscricaoEstadual->isEmpty() ? *empresa->inscricaoEstadual
                                                                                          : QStringLiteral("Ausente"))
              : QString(),
      QStringLiteral("EMPRESA EMITENTE"),
      empresa && empresa->inscricaoEstadual && !empresa->inscricaoEstadual->isEmpty(), corpo);
  QString titular = QStringLiteral("Nenhum certificado vinculado");
  // A certificate without a holder name is identified by its file name.
  if (cert) titular = cert->titular && !cert->titular->isEmpty() ? *cert->titular : cert->nomeArquivo;
  // daysTo counts calendar days rather than periods of 24 hours: at 23:00, a certificate ending at
  // 01:00 the next day shows 1. The flag comes from isExpirado, not from this number.
  auto* p2 = pdvInfoPilar(
      QStringLiteral("verified_user"), titular,
      cert ? QStringLiteral("Validade: ") + cert->validadeFormatada() : QStringLiteral("Importe o arquivo .pfx"),
      cert && cert->dataValidade
          ? QStringLiteral("%1 dias restantes").arg(QDateTime::currentDateTime().daysTo(*cert->dataValidade))
          : QStringLiteral("Obrigatório para mTLS SEFAZ"),
      QStringLiteral("CERTIFICADO DIGITAL A1"), cert && !cert->isExpirado(), corpo);
  // The environment and series are shown whenever a configuration exists, even with emission off;
  // the flag follows emission alone.
  auto* p3 = pdvInfoPilar(QStringLiteral("receipt"),
                          ligada ? QStringLiteral("Emissão Ativada (Mod. 65)") : QStringLiteral("Emissão Desativada"),
                          config ? QStringLiteral("Ambiente: ") + (config->ambiente == AmbienteFiscal::producao
                                                                       ? QStringLiteral("Produção")
                                                                       : QStringLiteral("Homologação (Testes)"))
                                 : QString(),
                          config ? QStringLiteral("Série: ") + config->serieNfce : QString(),
                          QStringLiteral("PARÂMETROS NFC-E"), ligada, corpo);
  // The CSC itself is not displayed, only whether one is set, while the token ID is printed in
  // full. The pillar's flag needs both to be non-empty.
  const bool temCsc = config && config->cscNfce && !config->cscNfce->isEmpty();
  const bool temToken = config && config->cscIdToken && !config->cscIdToken->isEmpty();
  auto* p4 = pdvInfoPilar(
      QStringLiteral("key"), temCsc ? QStringLiteral("CSC Configurado") : QStringLiteral("CSC Não Configurado"),
      temToken ? QStringLiteral("ID Token: ") + *config->cscIdToken : QStringLiteral("ID Token ausente"),
      QStringLiteral("Exigido para QR-Code v2.00"), QStringLiteral("CSC / TOKEN ID"), temCsc && temToken, corpo);
  auto* l1 = new QHBoxLayout;
  l1->addWidget(p1, 1);
  l1->addWidget(p2, 1);
  auto* l2 = new QHBoxLayout;
  l2->addWidget(p3, 1);
  l2->addWidget(p4, 1);
  v->addLayout(l1);
  v->addLayout(l2);
  v->addWidget(textoDiagnostico(QStringLiteral("VERIFICAÇÕES DE CONFORMIDADE"),
                                QStringLiteral("color:#64748B;font-size:10px;font-weight:800;letter-spacing:1px;"),
                                corpo));
  // This path returns before the loop, so it adds its own stretch to keep the content at the top.
  if (!r || r->itens.isEmpty()) {
    v->addWidget(textoDiagnostico(QStringLiteral("Nenhuma pendência encontrada."),
                                  QStringLiteral("color:#64748B;font-size:12px;"), corpo));
    v->addStretch();
    return;
  }
  // Items that are neither blocking nor warnings keep the green defaults, so checks that passed
  // are listed as well.
  for (const ItemDiagnostico& item : r->itens) {
    QString cor = QStringLiteral("#16A34A"), icone = QStringLiteral("check_circle");
    if (item.severidade == SeveridadeDiagnostico::bloqueante)
      cor = QStringLiteral("#DC2626"), icone = QStringLiteral("cancel");
    if (item.severidade == SeveridadeDiagnostico::aviso)
      cor = QStringLiteral("#D97706"), icone = QStringLiteral("warning");
    auto* linha = new QHBoxLayout;
    linha->addWidget(iconeDiagnostico(icone, cor, 18, corpo), 0, Qt::AlignTop);
    auto* tv = new QVBoxLayout;
    tv->setSpacing(1);
    auto* t = textoDiagnostico(item.titulo, QStringLiteral("font-weight:700;color:%1;font-size:12px;").arg(cor), corpo);
    t->setObjectName(QStringLiteral("itemDiagnostico"));
    tv->addWidget(t);
    tv->addWidget(textoDiagnostico(item.detalhe, QStringLiteral("color:#475569;font-size:11px;"), corpo));
    linha->addLayout(tv, 1);
    if (!item.destino.isEmpty() && corrigir) {
      // The click comes long after this function has returned, when the report that item refers to
      // may be gone, so the button keeps its own copy of the text.
      const QString destino = item.destino;
      auto* ir = AppButton::secondary(
          QStringLiteral("Corrigir endereço"), [corrigir, destino] { corrigir(destino); }, corpo);
      ir->setObjectName(QStringLiteral("corrigirItemDiagnostico"));
      linha->addWidget(ir, 0, Qt::AlignTop);
    }
    v->addLayout(linha);
    auto* div = new QFrame(corpo);
    div->setFixedHeight(1);
    div->setStyleSheet(QStringLiteral("background:#E2E8F0;"));
    v->addWidget(div);
  }
  v->addStretch();
}

}  // namespace

namespace DiagnosticoFiscalModal {

// Gives the banner's title without building any widget, by the same rules the modal uses.
QString tituloBanner(const std::optional<RelatorioDiagnosticoFiscal>& relatorio) { return bannerDe(relatorio).titulo; }

QWidget* exibir(QWidget* contexto, Fontes fontes) {
  auto* conteudo = new QWidget;
  conteudo->setMinimumWidth(640);
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(conteudo);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMinimumHeight(460);
  v->addWidget(scroll, 1);
  // The body is drawn before the dialog exists, yet its buttons must be able to close it. All
  // copies of corrigir share this holder, which is empty at first and filled once the dialog has
  // been created.
  auto dialogoAberto = std::make_shared<QPointer<AppDialog>>();
  QPointer<QWidget> contextoCorrecao(contexto);
  auto corrigir = [dialogoAberto, contextoCorrecao, fontes](const QString& destino) {
    // The modal closes before the correction starts. Revalidation afterwards gets an empty
    // callback, because there is no body left to redraw.
    if (*dialogoAberto) (*dialogoAberto)->close();
    if (!contextoCorrecao || !fontes.corrigir) return;
    fontes.corrigir(destino, [fontes] {
      if (fontes.revalidar) fontes.revalidar({});
    });
  };
  // scroll is a plain pointer to a widget inside the dialog, so callers that run later must check
  // that the dialog still exists before calling this.
  auto redesenhar = [scroll, fontes, corrigir] {
    auto* corpo = new QWidget;
    corpo->setObjectName(QStringLiteral("corpoDiagnostico"));
    corpo->setStyleSheet(QStringLiteral("QWidget#corpoDiagnostico{background:#FFFFFF;}"));
    // The body is filled before it goes into the scroll area, since QScrollArea expects the layout
    // to be in place when setWidget is called.
    preencher(corpo, fontes.relatorio ? fontes.relatorio() : std::nullopt, corrigir);
    // Taking the old body out first stops setWidget from deleting it on the spot; deleteLater
    // leaves that to the event loop. On the first draw there is none, and takeWidget returns null.
    QWidget* antigo = scroll->takeWidget();
    scroll->setWidget(corpo);
    if (antigo) antigo->deleteLater();
  };
  // Draws the report already at hand, so the dialog opens with content instead of waiting for the
  // revalidation.
  redesenhar();
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Raio-X de conformidade para transmissão de NFC-e à SEFAZ");
  o.maxWidth = 720;
  auto* dialogo = new AppDialog(contexto, QStringLiteral("Diagnóstico do Terminal Fiscal"), conteudo, o);
  dialogo->setObjectName(QStringLiteral("DiagnosticoFiscalModal"));
  QPointer<AppDialog> d(dialogo);
  *dialogoAberto = d;
  QPointer<QWidget> ctx(contexto);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  auto* revalidar = AppButton::secondary(QStringLiteral("Revalidar Agora"), [d, fontes, redesenhar] {
    if (!fontes.revalidar) return;
    // Revalidation may end after the user has closed the modal; d is null once the dialog is
    // destroyed, and the redraw is skipped.
    fontes.revalidar([d, redesenhar] {
      if (d) redesenhar();
    });
  });
  revalidar->setObjectName(QStringLiteral("revalidarAgora"));
  botoes->addWidget(revalidar);
  // Follows the same order as corrigir: close the modal, open the settings over the context if it
  // still exists, and revalidate without a redraw when they are done.
  auto* config = AppButton::primary(QStringLiteral("Configurações Fiscais (SEFAZ)"), [d, ctx, fontes] {
    if (d) d->close();
    if (!ctx || !fontes.abrirConfiguracoes) return;
    fontes.abrirConfiguracoes([fontes] {
      if (fontes.revalidar) fontes.revalidar({});
    });
  });
  config->setObjectName(QStringLiteral("abrirConfiguracoesFiscais"));
  botoes->addWidget(config);
  v->addLayout(botoes);
  dialogo->openOver();
  // the report is read again on opening; the modal shows it when it arrives
  if (fontes.revalidar)
    fontes.revalidar([d, redesenhar] {
      if (d) redesenhar();
    });
  return dialogo;
}

}  // namespace DiagnosticoFiscalModal
