/*
 * Shows which accounting offices can read the company's data and which invitations are pending,
 * and lets the operator invite an office or revoke its access. One method fetches the state from
 * the service in the background and stores either two lists or an error text; another rebuilds the
 * cards and the body from those members alone. Inviting and revoking also run in the background,
 * and a successful answer triggers a fresh fetch instead of editing the lists locally. Callbacks
 * hold the screen through a QPointer, because a dialog or a background call can finish after the
 * screen is gone.
 */
#include "screens/contabilidade/contabilidade_gestao_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "screens/financeiro/razao_comum.h"
#include "services/contabilidade/contabilidade_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_page_header.h"

using namespace RazaoUi;

namespace {

// Blank text counts as missing, but trimming serves the test alone: "   " or an absent key gives
// padrao, while " ABC " comes back with its spaces.
QString cgTexto(const QVariantMap& m, const char* k, const QString& padrao) {
  const QString t = m.value(QString::fromLatin1(k)).toString();
  return t.trimmed().isEmpty() ? padrao : t;
}

// Unlike cgTexto, this returns the trimmed text, cut to 10 characters. For an ISO timestamp that
// is the year-month-day part (4+1+2+1+2), with the time dropped; shorter text is returned whole.
QString cgData(const QVariantMap& m, const char* k, const QString& padrao) {
  const QString t = m.value(QString::fromLatin1(k)).toString().trimmed();
  return t.isEmpty() ? padrao : t.left(10);
}

}  // namespace

// Builds the fixed frame: header, card row and scroll area. cartoes_ and corpo_ must both exist
// before redesenhar() runs, since it clears and refills them.
ContabilidadeGestaoScreen::ContabilidadeGestaoScreen(ContabilidadeGestaoDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("ContabilidadeGestaoScreen"));
  // A service passed in by the caller is kept; the default is created only when there is none, so
  // the later calls can use the pointer without checking it.
  if (!deps_.servico) deps_.servico = std::make_shared<ContabilidadeService>();
  QPointer<ContabilidadeGestaoScreen> self(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Contabilidade & Escritório Contábil");
  h.subtitle = QStringLiteral("Gestão • Fiscal • Contabilidade");
  h.onNew = [self] {
    if (self) self->abrirModalConvidarContador();
  };
  h.newLabel = QStringLiteral("Convidar Contador");
  h.newIcon = QStringLiteral("person_add");
  col->addWidget(new AppPageHeader(h));
  col->addWidget(rotulo(QStringLiteral("TOTALIZADORES"), QStringLiteral("color:#64748B;font-size:11px;font-weight:700;")));
  auto* cartoesHost = new QWidget;
  cartoes_ = new QHBoxLayout(cartoesHost);
  cartoes_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(cartoesHost);
  auto* rolagem = new QScrollArea;
  // The body's content changes after setWidget(), so the scroll area has to resize the body
  // itself; otherwise it would keep its own size instead of following the viewport.
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto* corpo = new QWidget;
  corpo_ = new QVBoxLayout(corpo);
  corpo_->setContentsMargins(0, 0, 0, 0);
  rolagem->setWidget(corpo);
  col->addWidget(rolagem, 1);
  redesenhar();
  // A zero timer puts the first load off until control returns to the event loop, after
  // construction has finished.
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregarEstado();
  });
}

// Fills in the dependencies the caller left empty from the application's registry. Each is tested
// separately, so a supplied one wins even when the others come from the registry.
void ContabilidadeGestaoScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (carregouUmaVez_) return;
  // Set before the lookup, so the lookup is tried on the first show only, even if no registry is
  // found then.
  carregouUmaVez_ = true;
  if (AppStateRegistry* r = registro(this)) {
    if (!deps_.usuarios) deps_.usuarios = r->as<UsuarioProvider>(HolderId::usuario);
    if (QPointer<ConfiguracaoProvider> c = r->as<ConfiguracaoProvider>(HolderId::configuracao)) {
      // The company name is fetched at the moment of use, not copied here, so a later change in
      // the configuration is seen. The QPointer makes the function return an empty string once the
      // provider is destroyed.
      if (!deps_.nomeEmpresa) deps_.nomeEmpresa = [c] { return c ? c->nomeEstabelecimento() : QString(); };
      if (!deps_.documentoEmpresa)
        deps_.documentoEmpresa = [c] { return c ? c->obter(QStringLiteral("empresa_cnpj_cpf")) : QString(); };
    }
  }
}

// Returns padrao when there is no user provider, nobody is logged in or the name is empty. The
// callers pass different fallbacks: "Administrador" for an invitation, "Proprietário da Empresa"
// for a revocation.
QString ContabilidadeGestaoScreen::usuarioNome(const QString& padrao) const {
  if (deps_.usuarios && deps_.usuarios->usuarioLogado() && !deps_.usuarios->usuarioLogado()->nome.isEmpty())
    return deps_.usuarios->usuarioLogado()->nome;
  return padrao;
}

// Draws the loading state first, then fetches. It also serves as the retry action and as the
// refresh after a successful invitation or revocation, so two loads can overlap.
void ContabilidadeGestaoScreen::carregarEstado() {
  carregando_ = true;
  erro_.reset();
  redesenhar();
  QPointer<ContabilidadeGestaoScreen> self(this);
  // Numbers this load so that only the newest answer counts. If load 5 starts while load 4 is
  // still running, the answer to 4 finds geracao_ at 5 and is dropped, and the page stays in its
  // loading state until 5 arrives.
  const int geracao = ++geracao_;
  // The worker gets its own shared_ptr and never touches the screen, so the service stays alive
  // for the call even if the screen is closed meanwhile.
  auto servico = deps_.servico;
  runInBackground<QVariantMap>(
      this, [servico] { return servico->obterEstadoContabilidade(); },
      [self, geracao](QVariantMap r, std::exception_ptr erro) {
        if (!self || geracao != self->geracao_) return;
        self->carregando_ = false;
        // A missing "sucesso" key reads as false, so an incomplete answer takes the error path
        // too. That path leaves both lists as they were, and the cards go on showing the previous
        // counts.
        if (!erro && r.value(QStringLiteral("sucesso")).toBool()) {
          self->ativos_ = r.value(QStringLiteral("active_access")).toList();
          self->pendentes_ = r.value(QStringLiteral("pending_invites")).toList();
        } else {
          // An exception's description comes before the service's own message; the general text is
          // used when the chosen one is empty, so erro_ never holds an empty string.
          const QString m = erro ? describeException(erro) : r.value(QStringLiteral("mensagem")).toString();
          self->erro_ = m.isEmpty() ? QStringLiteral("Erro ao carregar dados da contabilidade.") : m;
        }
        self->redesenhar();
      });
}

// Rebuilds everything from the members, so it can be called after any state change. The body shows
// exactly one of three states, tested in this order: loading, error, lists. The first two return
// early, each adding its own stretch to keep the content at the top.
void ContabilidadeGestaoScreen::redesenhar() {
  limpar(cartoes_);
  cartoes_->addWidget(cartao(QStringLiteral("contabAtivos"), QStringLiteral("Escritórios Ativos"),
                             QString::number(ativos_.size()), kTexto));
  cartoes_->addWidget(cartao(QStringLiteral("contabPendentes"), QStringLiteral("Convites Pendentes"),
                             QString::number(pendentes_.size()), kAmbar));
  cartoes_->addWidget(cartao(QStringLiteral("contabPortal"), QStringLiteral("Portal Web"), QStringLiteral("Disponível"), kVerde));
  cartoes_->addWidget(cartao(QStringLiteral("contabSeguranca"), QStringLiteral("Segurança Central"),
                             QStringLiteral("Servidor VPS"), kPrimaria));
  limpar(corpo_);
  QPointer<ContabilidadeGestaoScreen> self(this);
  if (carregando_) {
    corpo_->addWidget(rotulo(QStringLiteral("Carregando..."), QStringLiteral("color:#64748B;"),
                             QStringLiteral("contabCarregando")));
    corpo_->addStretch(1);
    return;
  }
  if (erro_) {
    // caixa() hands back the inner layout through its second argument; the texts and buttons go
    // into that layout, and the returned frame goes into the body.
    QVBoxLayout* v = nullptr;
    corpo_->addWidget(caixa(QStringLiteral("contabErro"), &v));
    v->addWidget(rotulo(QStringLiteral("⚠ ") + *erro_, QStringLiteral("color:#DC2626;border:none;"),
                        QStringLiteral("contabErroTexto")));
    auto* tentar = AppButton::primary(QStringLiteral("Tentar Novamente"), [self] {
      if (self) self->carregarEstado();
    });
    tentar->setObjectName(QStringLiteral("contabTentar"));
    v->addWidget(tentar, 0, Qt::AlignLeft);
    corpo_->addStretch(1);
    return;
  }
  QVBoxLayout* info = nullptr;
  corpo_->addWidget(caixa(QStringLiteral("contabPortalInfo"), &info));
  info->addWidget(rotulo(QStringLiteral("Portal do Contador Integrado"), QStringLiteral("font-weight:700;border:none;")));
  info->addWidget(rotulo(QStringLiteral("Seu escritório contábil pode acessar diretamente os XMLs fiscais autorizados "
                                        "(NFC-e, NF-e), relatórios e pendências através do Portal Web dedicado, sem "
                                        "precisar que você envie arquivos manualmente por e-mail."),
                         QStringLiteral("color:#475569;border:none;")));
  corpo_->addWidget(rotulo(QStringLiteral("ESCRITÓRIOS COM ACESSO AUTORIZADO"),
                           QStringLiteral("color:#64748B;font-size:11px;font-weight:700;")));
  if (ativos_.isEmpty()) {
    QVBoxLayout* v = nullptr;
    corpo_->addWidget(caixa(QStringLiteral("contabNenhum"), &v));
    v->addWidget(rotulo(QStringLiteral("Nenhum escritório contábil conectado no momento."),
                        QStringLiteral("font-weight:600;border:none;")));
    v->addWidget(rotulo(QStringLiteral("Clique em \"Convidar Contador\" para vincular seu escritório."),
                        QStringLiteral("color:#64748B;border:none;")));
  }
  int i = 0;
  for (const QVariant& a : ativos_) {
    const QVariantMap m = a.toMap();
    QVBoxLayout* v = nullptr;
    // The number is the position in the list and restarts at 0 on each redraw, so the first office
    // is "contabEscritorio0". The revoke button is named by office_id instead, which does not
    // shift when the order changes.
    corpo_->addWidget(caixa(QStringLiteral("contabEscritorio%1").arg(i++), &v));
    v->addWidget(rotulo(cgTexto(m, "office_name", QStringLiteral("Escritório Contábil")) + QStringLiteral("   [ATIVO]"),
                        QStringLiteral("font-weight:700;border:none;")));
    v->addWidget(rotulo(QStringLiteral("CNPJ: ") + cgTexto(m, "office_cnpj", QStringLiteral("Não informado")) +
                            QStringLiteral(" • E-mail: ") + cgTexto(m, "office_email", QStringLiteral("—")),
                        QStringLiteral("color:#475569;border:none;")));
    v->addWidget(rotulo(QStringLiteral("Acesso concedido em: ") + cgData(m, "granted_at", QStringLiteral("—")),
                        QStringLiteral("color:#64748B;border:none;")));
    // The map is captured by value, so the button keeps its own office's data even after ativos_
    // is replaced by a later load.
    auto* revogar = AppButton::danger(QStringLiteral("Revogar Acesso"), [self, m] {
      if (self) self->revogarAcesso(m);
    });
    revogar->setObjectName(QStringLiteral("contabRevogar_") + m.value(QStringLiteral("office_id")).toString());
    v->addWidget(revogar, 0, Qt::AlignLeft);
  }
  // With no pending invitations the whole section is left out, title included, whereas an empty
  // office list gets an explanatory box.
  if (!pendentes_.isEmpty()) {
    corpo_->addWidget(rotulo(QStringLiteral("CONVITES AGUARDANDO ACEITE DO ESCRITÓRIO"),
                             QStringLiteral("color:#64748B;font-size:11px;font-weight:700;"),
                             QStringLiteral("contabConvitesTitulo")));
    int j = 0;
    for (const QVariant& p : pendentes_) {
      const QVariantMap m = p.toMap();
      QVBoxLayout* v = nullptr;
      QFrame* f = caixa(QStringLiteral("contabConvite%1").arg(j++), &v);
      // The tint works by swapping the white in the frame's own style sheet. It depends on caixa()
      // writing that colour exactly as "#FFFFFF"; with another spelling the replacement finds
      // nothing and the box keeps its look.
      f->setStyleSheet(f->styleSheet().replace(QStringLiteral("#FFFFFF"), QStringLiteral("#FFFBEB")));
      v->addWidget(rotulo(QStringLiteral("✉ ") + cgTexto(m, "accounting_email", QStringLiteral("E-mail convite")) +
                              QStringLiteral("   [AGUARDANDO ACEITE]"),
                          QStringLiteral("font-weight:600;border:none;")));
      v->addWidget(rotulo(QStringLiteral("Convite enviado por: ") + cgTexto(m, "created_by", QStringLiteral("Administrador")) +
                              QStringLiteral(" • Expira em: ") + cgData(m, "expires_at", QStringLiteral("7 dias")),
                          QStringLiteral("color:#92400E;border:none;")));
      corpo_->addWidget(f);
    }
  }
  corpo_->addStretch(1);
}

// Collects the e-mail and the permissions in a dialog, then sends the invitation in the background
// after the dialog has closed. The outcome is reported by a toast on the screen.
void ContabilidadeGestaoScreen::abrirModalConvidarContador() {
  QPointer<ContabilidadeGestaoScreen> self(this);
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->addWidget(rotulo(QStringLiteral("Informe o e-mail do seu contador ou escritório. Ele receberá um convite para "
                                     "acessar os dados da sua empresa no Portal do Contador do Balcora."),
                      QStringLiteral("color:#475569;")));
  AppTextField::Options oe;
  oe.label = QStringLiteral("E-mail do Contador ou Escritório");
  oe.hint = QStringLiteral("contato@escritoriocontabil.com.br");
  oe.prefixIcon = QStringLiteral("email");
  auto* email = new AppTextField(oe);
  email->setObjectName(QStringLiteral("convidarEmail"));
  v->addWidget(email);
  v->addWidget(rotulo(QStringLiteral("PERMISSÕES CONCEDIDAS"), QStringLiteral("color:#64748B;font-size:11px;font-weight:700;")));
  // Pairs each permission key with its check box so that the answer can be built without looking
  // widgets up by name. The service supplies both the list and the initial ticks.
  QList<QPair<QString, QCheckBox*>> caixas;
  for (const ContabilidadeService::Permissao& p : ContabilidadeService::permissoes()) {
    auto* c = new QCheckBox(QString::fromUtf8(p.rotulo));
    c->setObjectName(QStringLiteral("perm_") + QString::fromLatin1(p.chave));
    c->setChecked(p.padrao);
    v->addWidget(c);
    caixas << qMakePair(QString::fromLatin1(p.chave), c);
  }
  // The buttons are created without handlers because the dialog needs them in its options, while
  // their handlers need the finished dialog. They are attached once it exists.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* enviar = AppButton::primary(QStringLiteral("Enviar Convite"), {});
  enviar->setObjectName(QStringLiteral("convidarEnviar"));
  AppDialog::Options o;
  o.actions = {cancelar, enviar};
  o.maxWidth = 520;
  auto* dlg = new AppDialog(this, QStringLiteral("Convidar Escritório Contábil"), conteudo, o);
  dlg->setObjectName(QStringLiteral("convidarModal"));
  QPointer<AppDialog> d(dlg);
  cancelar->setOnPressed([d] {
    if (d) d->reject();
  });
  enviar->setOnPressed([self, d, email, caixas] {
    if (!self || !d) return;
    const QString e = email->text().trimmed();
    // Only a non-empty text with an "@" in it is required here. On failure the dialog stays open
    // with the operator's input untouched.
    if (e.isEmpty() || !e.contains(QLatin1Char('@'))) {
      AppToast::warning(d, QStringLiteral("Informe um e-mail válido."));
      return;
    }
    QList<QPair<QString, bool>> permissoes;
    // Unticked permissions are sent as well: two boxes with only the first ticked give (key1,
    // true) and (key2, false). The boxes and the e-mail field are raw pointers into the dialog, so
    // they are read before accept() closes it.
    for (const auto& [k, c] : caixas) permissoes << qMakePair(k, c->isChecked());
    d->accept();
    // Company and user data are read here, before the background call starts; the worker receives
    // plain copies and does not reach into the providers.
    const QString nome = self->deps_.nomeEmpresa ? self->deps_.nomeEmpresa() : QString();
    const QString documento = self->deps_.documentoEmpresa ? self->deps_.documentoEmpresa() : QString();
    const QString criador = self->usuarioNome(QStringLiteral("Administrador"));
    auto servico = self->deps_.servico;
    runInBackground<QVariantMap>(
        self, [servico, documento, nome, criador, e, permissoes] {
          return servico->convidarContador(documento, nome, criador, e, permissoes);
        },
        [self](QVariantMap r, std::exception_ptr) {
          if (!self) return;
          if (r.value(QStringLiteral("sucesso")).toBool()) {
            AppToast::success(self, r.value(QStringLiteral("mensagem")).toString());
            self->carregarEstado();
          } else {
            AppToast::error(self, r.value(QStringLiteral("mensagem")).toString());
          }
        });
  });
  dlg->openOver();
}

// Asks for confirmation and calls the service only on a positive answer. Name and id are taken
// from the map beforehand, so the callbacks do not depend on the list that may be reloaded
// meanwhile.
void ContabilidadeGestaoScreen::revogarAcesso(const QVariantMap& escritorio) {
  QPointer<ContabilidadeGestaoScreen> self(this);
  const QString nome = cgTexto(escritorio, "office_name", QStringLiteral("Escritório Contábil"));
  const QString id = escritorio.value(QStringLiteral("office_id")).toString();
  AppConfirmDialog::show(
      this, QStringLiteral("Revogar Acesso Contábil"),
      QStringLiteral("Deseja realmente revogar o acesso do escritório \"") + nome +
          QStringLiteral("\"?\n\nO escritório perderá imediatamente o acesso no servidor central a todos os documentos, "
                         "XMLs e relatórios da sua empresa."),
      QStringLiteral("Revogar Agora"),
      [self, id](bool sim) {
        if (!sim || !self) return;
        const QString quem = self->usuarioNome(QStringLiteral("Proprietário da Empresa"));
        auto servico = self->deps_.servico;
        runInBackground<QVariantMap>(
            self, [servico, id, quem] { return servico->revogarAcesso(id, quem); },
            [self](QVariantMap r, std::exception_ptr) {
              if (!self) return;
              if (r.value(QStringLiteral("sucesso")).toBool()) {
                AppToast::success(self, r.value(QStringLiteral("mensagem")).toString());
                // Reloading removes the office from the page only once the service no longer lists
                // it; a refused revocation leaves the page as it is.
                self->carregarEstado();
              } else {
                AppToast::error(self, r.value(QStringLiteral("mensagem")).toString());
              }
            });
      },
      {}, true);
}
