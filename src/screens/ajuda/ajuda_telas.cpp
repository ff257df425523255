#include "screens/ajuda/ajuda_telas.h"

#include "screens/ajuda/admin_ajuda_screen.h"
#include "screens/ajuda/ajuda_kit.h"

#include <algorithm>

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/widgets/app_clickable_frame.h"
#include "core/widgets/app_loading_indicator.h"
#include "providers/ajuda_provider.h"
#include "providers/app_state_registry.h"
#include "providers/usuario_provider.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/main_layout/main_layout.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"

namespace {

void ajAbrirArtigo(QWidget* contexto, const AjudaDependencias& deps, const QString& id) {
  abrirPaginaSobreposta(contexto, [deps, id](std::function<void()> fechar) -> QWidget* {
    return new AjudaArtigoScreen(deps, id, std::move(fechar));
  });
}

}  // namespace

// ---------------------------------------------------------------- the centre

CentralAjudaScreen::CentralAjudaScreen(AjudaDependencias deps, std::function<void()> onVoltar, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), onVoltar_(std::move(onVoltar)) {
  setObjectName(QStringLiteral("centralAjudaScreen"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  raiz->addWidget(ajCabecalho(
      this, QStringLiteral("Voltar"),
      [this] {
        if (onVoltar_) onVoltar_();
      },
      QStringLiteral("help_outline"), QString(), QStringLiteral("Central de Ajuda"),
      QStringLiteral("Encontre orientações para utilizar o Balcora no dia a dia.")));
  if (auto* h = qobject_cast<QHBoxLayout*>(raiz->itemAt(0)->widget()->layout())) {
    auto* g = AppButton::secondary(QStringLiteral("Gerenciar Ajuda"), [this] { abrirGerenciamento(); });
    g->setObjectName(QStringLiteral("gerenciarAjuda"));
    g->setShortcutLabel(QStringLiteral("F2"));
    g->setVisible(podeGerenciar());
    h->addWidget(g);
    gerenciar_ = g;
  }
  QWidget* pagina = nullptr;
  QVBoxLayout* col = nullptr;
  raiz->addWidget(ajRolagem(this, &pagina, &col), 1);

  auto* heroi = ajCartao(pagina, QStringLiteral("ajudaBusca"));
  auto* hv = new QVBoxLayout(heroi);
  hv->setContentsMargins(24, 20, 24, 20);
  hv->addWidget(ajTexto(QStringLiteral("Como podemos ajudar?"),
                        QStringLiteral("font-size:20px; font-weight:bold; color:#0F172A;"), heroi));
  hv->addWidget(ajTexto(QStringLiteral("Pesquise qualquer dúvida ou operação do Balcora para ver o passo a passo "
                                       "ilustrado."),
                        QStringLiteral("font-size:13px; color:#64748B;"), heroi, true));
  busca_ = new QLineEdit(heroi);
  busca_->setObjectName(QStringLiteral("ajudaCampoBusca"));
  busca_->setPlaceholderText(QStringLiteral("Ex.: cadastrar produto, fazer venda, configurar balança..."));
  busca_->setClearButtonEnabled(true);
  busca_->setMinimumHeight(40);
  busca_->setStyleSheet(QStringLiteral("QLineEdit { border:1px solid #CBD5E1; border-radius:8px; padding:0 10px; "
                                       "font-size:14px; } QLineEdit:focus { border:2px solid %1; }")
                            .arg(kAjPrimaria.name()));
  connect(busca_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!deps_.provider) return;
    if (t.isEmpty())
      deps_.provider->limparBusca();
    else
      deps_.provider->pesquisar(t);
  });
  hv->addWidget(busca_);
  col->addWidget(heroi);

  corpo_ = new QWidget(pagina);
  corpoLayout_ = new QVBoxLayout(corpo_);
  corpoLayout_->setContentsMargins(0, 0, 0, 0);
  corpoLayout_->setSpacing(12);
  col->addWidget(corpo_);
  col->addStretch();

  AppScreenShortcutActions a;
  a.searchFocus = busca_;
  a.onNew = [this] {
    if (podeGerenciar()) abrirGerenciamento();
  };
  a.onBack = [this] {
    if (deps_.provider && deps_.provider->emBusca()) {
      busca_->clear();
      deps_.provider->limparBusca();
    } else if (onVoltar_) {
      onVoltar_();
    }
  };
  new AppScreenShortcuts(this, a);

  // after the first frame, where the main layout can be found
  QPointer<CentralAjudaScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (!self->deps_.provider || !self->onVoltar_) {
      MainLayout* layout = nullptr;
      for (QWidget* w = self->parentWidget(); w && !layout; w = w->parentWidget())
        layout = qobject_cast<MainLayout*>(w);
      if (layout) {
        QPointer<MainLayout> l(layout);
        if (!self->deps_.provider && layout->registry())
          self->deps_.provider = layout->registry()->as<AjudaProvider>(HolderId::ajuda);
        if (!self->onVoltar_)
          self->onVoltar_ = [l] {
            if (l) l->voltarNavegacao();
          };
        if (!self->deps_.onNavegar)
          self->deps_.onNavegar = [l](const QString& rota) {
            if (l) l->navegarPara(rota);
          };
        if (!self->deps_.ehAdministrador && layout->registry()) {
          QPointer<UsuarioProvider> usuarios = layout->registry()->as<UsuarioProvider>(HolderId::usuario);
          self->deps_.ehAdministrador = [usuarios] {
            return usuarios && usuarios->usuarioLogado() && usuarios->usuarioLogado()->isAdmin;
          };
        }
      }
    }
    if (self->gerenciar_) self->gerenciar_->setVisible(self->podeGerenciar());
    if (self->deps_.provider) {
      connect(self->deps_.provider.data(), &AjudaProvider::changed, self, [self] {
        if (self) self->redesenhar();
      });
      self->deps_.provider->inicializar();
    }
    self->redesenhar();
  });
}

void CentralAjudaScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // the centre is its search: reached by a key or the menu, the keys start there
  QPointer<CentralAjudaScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->isVisible() || !self->busca_) return;
    QWidget* foco = self->window()->focusWidget();
    if (!foco || !self->isAncestorOf(foco) || !foco->isVisible() || !AppKeyboardNavigation::isField(foco))
      self->busca_->setFocus(Qt::OtherFocusReason);
  });
}

void CentralAjudaScreen::abrirArtigo(const QString& id) { ajAbrirArtigo(this, deps_, id); }

void CentralAjudaScreen::abrirGerenciamento() {
  if (!podeGerenciar()) {
    showBlurredPopup(this, QStringLiteral("Somente administradores podem gerenciar os artigos da central de ajuda."),
                     QStringLiteral("Acesso Restrito"), PopupType::warning);
    return;
  }
  const AjudaDependencias deps = deps_;
  abrirPaginaSobreposta(
      this, [deps](std::function<void()> fechar) -> QWidget* { return new AdminAjudaScreen(deps, std::move(fechar)); });
}

void CentralAjudaScreen::abrirCategoria(const AjudaCategoriaModel& c) {
  const AjudaDependencias deps = deps_;
  abrirPaginaSobreposta(this, [deps, c](std::function<void()> fechar) -> QWidget* {
    return new AjudaCategoriaScreen(deps, c, std::move(fechar));
  });
}

void CentralAjudaScreen::redesenhar() {
  ajLimpar(corpoLayout_);
  AjudaProvider* p = deps_.provider.data();
  if (!p) {
    corpoLayout_->addWidget(
        ajTexto(QStringLiteral("A central de ajuda não está disponível."), QStringLiteral("color:#64748B;"), corpo_));
    return;
  }
  if (p->emBusca()) {
    if (p->carregando()) {
      corpoLayout_->addWidget(new AppLoadingIndicator(QStringLiteral("Buscando..."), 28, corpo_), 0, Qt::AlignCenter);
      return;
    }
    const auto& r = p->resultadosBusca();
    if (r.isEmpty()) {
      auto* c = ajCartao(corpo_, QStringLiteral("ajudaSemResultado"));
      auto* v = new QVBoxLayout(c);
      v->setContentsMargins(24, 24, 24, 24);
      auto* ic = ajIcone(QStringLiteral("search_off"), 40, QColor(0x94A3B8), c);
      ic->setAlignment(Qt::AlignCenter);
      v->addWidget(ic);
      auto* l1 = ajTexto(QStringLiteral("Nenhum artigo encontrado para \"%1\"").arg(busca_->text()),
                         QStringLiteral("font-size:15px; font-weight:bold; color:#334155;"), c);
      l1->setObjectName(QStringLiteral("ajudaSemResultadoTexto"));
      l1->setTextFormat(Qt::PlainText);
      l1->setAlignment(Qt::AlignCenter);
      v->addWidget(l1);
      auto* l2 =
          ajTexto(QStringLiteral("Tente pesquisar com termos mais gerais (ex: \"venda\", \"produto\", \"balança\", "
                                 "\"caixa\" ou \"imposto\")."),
                  QStringLiteral("font-size:12px; color:#64748B;"), c);
      l2->setAlignment(Qt::AlignCenter);
      v->addWidget(l2);
      corpoLayout_->addWidget(c);
      return;
    }
    auto* cab = ajTexto(QStringLiteral("Resultados da busca (%1 artigos encontrados):").arg(r.size()),
                        QStringLiteral("font-size:14px; font-weight:bold; color:#0F172A;"), corpo_);
    cab->setObjectName(QStringLiteral("ajudaResultadosTitulo"));
    corpoLayout_->addWidget(cab);
    for (const AjudaArtigoModel& a : r) {
      const QString id = a.id;
      auto* linha = new AppClickableFrame([this, id] { abrirArtigo(id); }, corpo_);
      linha->setObjectName(QStringLiteral("ajudaResultado"));
      linha->setProperty("artigoId", a.id);
      linha->setStyleSheet(
          QStringLiteral("QFrame#ajudaResultado { background:#FFFFFF; border:1px solid #E2E8F0; "
                         "border-radius:10px; }"));
      auto* h = new QHBoxLayout(linha);
      h->setContentsMargins(14, 10, 14, 10);
      h->addWidget(ajIcone(QStringLiteral("menu_book"), 22, kAjPrimaria, linha));
      auto* tv = new QVBoxLayout;
      tv->addWidget(ajTexto(a.titulo, QStringLiteral("font-weight:bold; color:#0F172A;"), linha));
      auto* d = ajTexto(QString(), QStringLiteral("font-size:12px; color:#64748B;"), linha);
      d->setText(d->fontMetrics().elidedText(a.descricao, Qt::ElideRight, 700));
      tv->addWidget(d);
      h->addLayout(tv, 1);
      h->addWidget(ajTexto(rotuloModuloAjuda(a.moduloKey),
                           QStringLiteral("font-size:10px; font-weight:bold; color:#1D4ED8; background:#DBEAFE; "
                                          "border-radius:8px; padding:2px 8px;"),
                           linha),
                   0, Qt::AlignVCenter);
      h->addWidget(ajIcone(QStringLiteral("chevron_right"), 20, QColor(0x94A3B8), linha));
      corpoLayout_->addWidget(linha);
    }
    return;
  }

  // browse view: what the holder has, loading or not
  if (!p->maisAcessados().isEmpty()) {
    corpoLayout_->addWidget(ajTexto(QStringLiteral("Assuntos Mais Procurados"),
                                    QStringLiteral("font-size:15px; font-weight:bold; color:#0F172A;"), corpo_));
    auto* chips = new QWidget(corpo_);
    auto* grade = new QGridLayout(chips);
    grade->setContentsMargins(0, 0, 0, 0);
    // three to a row while every title fits its third of the page, else two: a title is read whole
    const int largura = std::max(corpo_->contentsRect().width(), 600);
    int maisLargo = 0;
    for (const AjudaArtigoModel& a : p->maisAcessados())
      maisLargo = std::max(maisLargo, corpo_->fontMetrics().horizontalAdvance(a.titulo));
    const int porLinha =
        maisLargo + 2 * 14 + 2 + 8 <= (largura - 2 * std::max(0, grade->horizontalSpacing())) / 3 ? 3 : 2;
    int i = 0;
    for (const AjudaArtigoModel& a : p->maisAcessados()) {
      const QString id = a.id;
      auto* chip = new QPushButton(a.titulo, chips);
      chip->setObjectName(QStringLiteral("ajudaMaisProcurado"));
      chip->setProperty("artigoId", a.id);
      chip->setCursor(Qt::PointingHandCursor);
      chip->setToolTip(a.titulo);
      // a long title must not widen the page past the window
      chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      chip->setStyleSheet(
          QStringLiteral("QPushButton { background:#FFFFFF; border:1px solid #CBD5E1; "
                         "border-radius:16px; padding:7px 14px; color:#1E293B; text-align:left; }"
                         "QPushButton:hover { border-color:#2563EB; }"));
      connect(chip, &QPushButton::clicked, this, [this, id] { abrirArtigo(id); });
      grade->addWidget(chip, i / porLinha, i % porLinha);
      ++i;
    }
    corpoLayout_->addWidget(chips);
  }
  corpoLayout_->addWidget(ajTexto(QStringLiteral("Navegar por Módulo"),
                                  QStringLiteral("font-size:15px; font-weight:bold; color:#0F172A;"), corpo_));
  auto* cards = new QWidget(corpo_);
  auto* grade = new QGridLayout(cards);
  grade->setContentsMargins(0, 0, 0, 0);
  grade->setSpacing(12);
  const int colunas = width() >= 1100 ? 3 : width() >= 700 ? 2 : 1;
  int i = 0;
  for (const AjudaCategoriaModel& c : p->categorias()) {
    auto* card = new AppClickableFrame([this, c] { abrirCategoria(c); }, cards);
    card->setObjectName(QStringLiteral("ajudaModulo"));
    card->setProperty("categoriaId", c.id);
    card->setStyleSheet(
        QStringLiteral("QFrame#ajudaModulo { background:#FFFFFF; border:1px solid #E2E8F0; "
                       "border-radius:12px; } QFrame#ajudaModulo:hover { border-color:#2563EB; }"));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(16, 14, 16, 14);
    h->addWidget(ajIcone(AjudaCategoriaModel::iconData(c.icone), 26, kAjPrimaria, card));
    auto* tv = new QVBoxLayout;
    tv->addWidget(ajTexto(c.nome, QStringLiteral("font-weight:bold; color:#0F172A;"), card));
    auto* d = ajTexto(QString(), QStringLiteral("font-size:12px; color:#64748B;"), card, true);
    d->setText(d->fontMetrics().elidedText(c.descricao, Qt::ElideRight, 2 * 260));
    d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 4);
    tv->addWidget(d);
    h->addLayout(tv, 1);
    h->addWidget(ajIcone(QStringLiteral("arrow_forward"), 18, QColor(0x94A3B8), card));
    grade->addWidget(card, i / colunas, i % colunas);
    ++i;
  }
  corpoLayout_->addWidget(cards);
}

// ---------------------------------------------------------------- a module's articles

AjudaCategoriaScreen::AjudaCategoriaScreen(AjudaDependencias deps, AjudaCategoriaModel categoria,
                                           std::function<void()> fechar, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), categoria_(std::move(categoria)), fechar_(std::move(fechar)) {
  setObjectName(QStringLiteral("ajudaCategoriaScreen"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  raiz->addWidget(ajCabecalho(
      this, QStringLiteral("Voltar para a Central de Ajuda"),
      [this] {
        if (fechar_) fechar_();
      },
      AjudaCategoriaModel::iconData(categoria_.icone), categoria_.nome, categoria_.nome));
  QWidget* pagina = nullptr;
  QVBoxLayout* col = nullptr;
  raiz->addWidget(ajRolagem(this, &pagina, &col), 1);
  auto* topo = ajCartao(pagina);
  auto* tv = new QVBoxLayout(topo);
  tv->setContentsMargins(20, 16, 20, 16);
  tv->addWidget(ajTexto(categoria_.descricao, QStringLiteral("font-size:13px; color:#475569;"), topo, true));
  filtro_ = new QLineEdit(topo);
  filtro_->setObjectName(QStringLiteral("ajudaFiltro"));
  filtro_->setPlaceholderText(QStringLiteral("Filtrar tutoriais deste módulo..."));
  filtro_->setMinimumHeight(36);
  connect(filtro_, &QLineEdit::textChanged, this, [this](const QString& t) {
    filtroAtual_ = t.trimmed().toLower();
    // the cross only while there is something to filter by
    filtro_->setClearButtonEnabled(!filtroAtual_.isEmpty());
    redesenhar();
  });
  tv->addWidget(filtro_);
  col->addWidget(topo);
  lista_ = new QWidget(pagina);
  listaLayout_ = new QVBoxLayout(lista_);
  listaLayout_->setContentsMargins(0, 0, 0, 0);
  listaLayout_->setSpacing(10);
  col->addWidget(lista_);
  col->addStretch();

  AppScreenShortcutActions a;
  a.searchFocus = filtro_;
  a.onBack = [this] {
    if (!filtroAtual_.isEmpty())
      filtro_->clear();
    else if (fechar_)
      fechar_();
  };
  new AppScreenShortcuts(this, a);

  if (deps_.provider) {
    connect(deps_.provider.data(), &AjudaProvider::changed, this, [this] { redesenhar(); });
    QPointer<AjudaCategoriaScreen> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self && self->deps_.provider) self->deps_.provider->selecionarCategoria(self->categoria_);
    });
  }
  redesenhar();
}

bool AjudaCategoriaScreen::passaNoFiltro(const AjudaArtigoModel& a, const QString& filtro) {
  if (filtro.isEmpty()) return true;
  if (a.titulo.toLower().contains(filtro) || a.descricao.toLower().contains(filtro)) return true;
  return std::any_of(a.palavrasChave.begin(), a.palavrasChave.end(),
                     [&](const QString& p) { return p.contains(filtro); });
}

void AjudaCategoriaScreen::redesenhar() {
  ajLimpar(listaLayout_);
  AjudaProvider* p = deps_.provider.data();
  const bool daCategoria = p && p->categoriaSelecionada() && p->categoriaSelecionada()->id == categoria_.id;
  if (!p || p->carregando() || !daCategoria) {
    listaLayout_->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando tutoriais..."), 28, lista_), 0,
                            Qt::AlignCenter);
    return;
  }
  int mostrados = 0;
  for (const AjudaArtigoModel& a : p->artigosCategoria()) {
    if (!passaNoFiltro(a, filtroAtual_)) continue;
    ++mostrados;
    const QString id = a.id;
    const AjudaDependencias deps = deps_;
    auto* card = new AppClickableFrame([this, deps, id] { ajAbrirArtigo(this, deps, id); }, lista_);
    card->setObjectName(QStringLiteral("ajudaArtigoCard"));
    card->setProperty("artigoId", a.id);
    card->setStyleSheet(
        QStringLiteral("QFrame#ajudaArtigoCard { background:#FFFFFF; border:1px solid #E2E8F0; "
                       "border-radius:12px; } QFrame#ajudaArtigoCard:hover { border-color:#2563EB; }"));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(16, 12, 16, 12);
    auto* tv = new QVBoxLayout;
    tv->addWidget(ajTexto(a.titulo, QStringLiteral("font-size:14px; font-weight:bold; color:#0F172A;"), card));
    auto* d = ajTexto(QString(), QStringLiteral("font-size:12px; color:#64748B;"), card, true);
    d->setText(d->fontMetrics().elidedText(a.descricao, Qt::ElideRight, 2 * 420));
    d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 4);
    tv->addWidget(d);
    auto* info = new QHBoxLayout;
    info->addWidget(ajIcone(QStringLiteral("layers"), 14, QColor(0x64748B), card));
    info->addWidget(ajTexto(QStringLiteral("%1 passos práticos").arg(a.passoAPasso.size()),
                            QStringLiteral("font-size:11px; color:#64748B;"), card));
    info->addSpacing(12);
    info->addWidget(ajIcone(QStringLiteral("visibility"), 14, QColor(0x64748B), card));
    info->addWidget(ajTexto(QStringLiteral("%1 acessos").arg(a.visualizacoes),
                            QStringLiteral("font-size:11px; color:#64748B;"), card));
    info->addStretch();
    tv->addLayout(info);
    h->addLayout(tv, 1);
    h->addWidget(ajIcone(QStringLiteral("arrow_forward"), 18, QColor(0x94A3B8), card));
    listaLayout_->addWidget(card);
  }
  if (mostrados == 0) {
    auto* vazio = ajCartao(lista_, QStringLiteral("ajudaCategoriaVazia"));
    auto* v = new QVBoxLayout(vazio);
    v->setContentsMargins(20, 20, 20, 20);
    v->addWidget(ajTexto(QStringLiteral("Nenhum artigo encontrado nesta categoria com o filtro atual."),
                         QStringLiteral("color:#64748B;"), vazio));
    listaLayout_->addWidget(vazio);
  }
}

// ---------------------------------------------------------------- one article

AjudaArtigoScreen::AjudaArtigoScreen(AjudaDependencias deps, QString artigoId, std::function<void()> fechar,
                                     QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), artigoId_(std::move(artigoId)), fechar_(std::move(fechar)) {
  setObjectName(QStringLiteral("ajudaArtigoScreen"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  conteudo_ = new QWidget(this);
  raiz->addWidget(conteudo_);
  montar();
  AppScreenShortcutActions a;
  a.onBack = [this] {
    if ((artigo_ || naoEncontrado_) && fechar_) fechar_();
  };
  new AppScreenShortcuts(this, a);
  if (deps_.provider) {
    QPointer<AjudaArtigoScreen> self(this);
    QTimer::singleShot(0, this, [self] {
      if (!self || !self->deps_.provider) return;
      self->deps_.provider->abrirArtigo(self->artigoId_, [self](std::optional<AjudaArtigoModel> a) {
        if (!self) return;
        self->artigo_ = a;
        self->naoEncontrado_ = !a;
        self->montar();
      });
    });
  } else {
    naoEncontrado_ = true;
    montar();
  }
}

QString AjudaArtigoScreen::tituloRelacionado(const QString& id) {
  static const QMap<QString, QString> titulos{
      {QStringLiteral("como-cadastrar-produto"), QStringLiteral("Como cadastrar um produto")},
      {QStringLiteral("como-configurar-pesagem-pdv"), QStringLiteral("Como configurar produto para pesagem")},
      {QStringLiteral("como-configurar-etiqueta-balanca"), QStringLiteral("Como configurar etiqueta de balança")},
      {QStringLiteral("como-fazer-venda-pdv"), QStringLiteral("Como fazer uma venda no PDV")},
      {QStringLiteral("como-vender-produto-pesado"), QStringLiteral("Como vender por peso na balança")},
      {QStringLiteral("como-configurar-balanca-terminal"), QStringLiteral("Como configurar a balança no terminal")},
  };
  return titulos.value(id, QStringLiteral("Tutorial relacionado"));
}

void AjudaArtigoScreen::responder(bool ajudou, const std::optional<QString>& observacao) {
  feedbackEnviado_ = true;
  ajudou_ = ajudou;
  if (deps_.provider && artigo_) deps_.provider->enviarFeedback(artigo_->id, ajudou, observacao);
  montar();
}

void AjudaArtigoScreen::perguntarMelhoria() {
  QDialog dlg(this);
  dlg.setObjectName(QStringLiteral("ajudaFeedbackNegativo"));
  dlg.setWindowTitle(QStringLiteral("Como podemos melhorar?"));
  auto* v = new QVBoxLayout(&dlg);
  v->addWidget(
      ajTexto(QStringLiteral("Como podemos melhorar?"), QStringLiteral("font-size:16px; font-weight:bold;"), &dlg));
  v->addWidget(ajTexto(QStringLiteral("O que faltou ou ficou confuso neste tutorial? (Opcional)"),
                       QStringLiteral("color:#475569;"), &dlg));
  auto* campo = new QPlainTextEdit(&dlg);
  campo->setObjectName(QStringLiteral("ajudaSugestao"));
  campo->setPlaceholderText(QStringLiteral("Escreva sua sugestão ou dúvida..."));
  campo->setFixedHeight(campo->fontMetrics().lineSpacing() * 3 + 16);
  v->addWidget(campo);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  auto* pular = new QPushButton(QStringLiteral("Pular"), &dlg);
  pular->setObjectName(QStringLiteral("ajudaPular"));
  auto* enviar = new QPushButton(QStringLiteral("Enviar Sugestão"), &dlg);
  enviar->setObjectName(QStringLiteral("ajudaEnviarSugestao"));
  botoes->addWidget(pular);
  botoes->addWidget(enviar);
  v->addLayout(botoes);
  int escolha = 0;  // 0 dismissed, 1 skip, 2 send
  connect(pular, &QPushButton::clicked, &dlg, [&] {
    escolha = 1;
    dlg.accept();
  });
  connect(enviar, &QPushButton::clicked, &dlg, [&] {
    escolha = 2;
    dlg.accept();
  });
  dlg.exec();
  if (escolha == 1) responder(false, std::nullopt);
  if (escolha == 2) responder(false, campo->toPlainText());
}

void AjudaArtigoScreen::montar() {
  auto* raiz = static_cast<QVBoxLayout*>(layout());
  auto* novo = new QWidget(this);
  auto* col = new QVBoxLayout(novo);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  if (!artigo_) {
    if (naoEncontrado_) {
      // a missing article gets a way back instead of an endless indicator
      col->addWidget(ajCabecalho(
          novo, QStringLiteral("Voltar"),
          [this] {
            if (fechar_) fechar_();
          },
          QString(), QString(), QStringLiteral("Artigo não encontrado")));
      auto* aviso = ajTexto(QStringLiteral("Este artigo de ajuda não existe mais ou foi removido."),
                            QStringLiteral("color:#64748B; padding:24px;"), novo);
      aviso->setObjectName(QStringLiteral("ajudaArtigoNaoEncontrado"));
      col->addWidget(aviso);
      col->addStretch();
    } else {
      col->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando artigo..."), 28, novo), 1, Qt::AlignCenter);
    }
  } else {
    const AjudaArtigoModel& a = *artigo_;
    col->addWidget(ajCabecalho(
        novo, QStringLiteral("Voltar"),
        [this] {
          if (fechar_) fechar_();
        },
        QString(), rotuloModuloAjuda(a.moduloKey), a.titulo));
    QWidget* pagina = nullptr;
    QVBoxLayout* v = nullptr;
    col->addWidget(ajRolagem(novo, &pagina, &v), 1);

    v->addWidget(ajTexto(a.titulo, QStringLiteral("font-size:24px; font-weight:bold; color:#0F172A;"), pagina, true));
    v->addWidget(ajTexto(a.descricao, QStringLiteral("font-size:14px; color:#475569;"), pagina, true));

    auto* onde = ajCartao(pagina, QStringLiteral("ajudaOnde"), QStringLiteral("#EFF6FF"), QStringLiteral("#BFDBFE"));
    auto* oh = new QHBoxLayout(onde);
    oh->setContentsMargins(16, 12, 16, 12);
    oh->addWidget(ajIcone(QStringLiteral("explore"), 24, kAjPrimaria, onde));
    auto* ov = new QVBoxLayout;
    ov->addWidget(ajTexto(QStringLiteral("ONDE ENCONTRAR NO SISTEMA:"),
                          QStringLiteral("font-size:11px; font-weight:bold; color:#1D4ED8;"), onde));
    ov->addWidget(ajTexto(a.ondeEncontrar, QStringLiteral("color:#0F172A;"), onde, true));
    oh->addLayout(ov, 1);
    if (a.rotaRelacionada && !a.rotaRelacionada->isEmpty() && deps_.onNavegar) {
      const QString rota = *a.rotaRelacionada;
      auto* ir = AppButton::primary(
          QStringLiteral("Ir para esta tela"),
          [this, rota] {
            const auto navegar = deps_.onNavegar;
            const auto fechar = fechar_;
            if (fechar) fechar();
            if (navegar) navegar(rota);
          },
          onde);
      ir->setObjectName(QStringLiteral("ajudaIrParaTela"));
      ir->setIconName(QStringLiteral("open_in_new"));
      oh->addWidget(ir);
    }
    v->addWidget(onde);

    if (!a.antesDeComecar.isEmpty()) {
      auto* c = ajCartao(pagina, QStringLiteral("ajudaAntes"));
      auto* cv = new QVBoxLayout(c);
      cv->setContentsMargins(16, 12, 16, 12);
      cv->addWidget(
          ajTexto(QStringLiteral("Antes de Começar"), QStringLiteral("font-weight:bold; font-size:15px;"), c));
      for (const QString& t : a.antesDeComecar) {
        auto* l = new QHBoxLayout;
        l->addWidget(ajIcone(QStringLiteral("check_circle"), 16, QColor(0x16A34A), c));
        l->addWidget(ajTexto(t, QStringLiteral("color:#334155;"), c, true), 1);
        cv->addLayout(l);
      }
      v->addWidget(c);
    }

    v->addWidget(ajTexto(QStringLiteral("Passo a Passo Oficial"),
                         QStringLiteral("font-weight:bold; font-size:16px; color:#0F172A;"), pagina));
    for (const AjudaEtapaModel& e : a.passoAPasso) {
      auto* c = ajCartao(pagina, QStringLiteral("ajudaEtapa"));
      auto* cv = new QVBoxLayout(c);
      cv->setContentsMargins(16, 12, 16, 12);
      auto* l = new QHBoxLayout;
      auto* n = ajTexto(
          QString::number(e.numero),
          QStringLiteral("background:%1; color:#FFFFFF; font-weight:bold; border-radius:13px;").arg(kAjPrimaria.name()),
          c);
      n->setFixedSize(26, 26);
      n->setAlignment(Qt::AlignCenter);
      l->addWidget(n);
      l->addWidget(ajTexto(e.titulo, QStringLiteral("font-weight:bold; color:#0F172A;"), c));
      if (e.controle) {
        auto* b = ajTexto(*e.controle,
                          QStringLiteral("background:#FEF3C7; color:#92400E; border-radius:8px; padding:2px 8px; "
                                         "font-size:11px; font-weight:bold;"),
                          c);
        b->setObjectName(QStringLiteral("ajudaControle"));
        l->addWidget(b);
      }
      l->addStretch();
      cv->addLayout(l);
      auto* t = ajTexto(e.texto, QStringLiteral("color:#334155; margin-left:34px;"), c, true);
      cv->addWidget(t);
      if (e.dica) {
        auto* d = ajTexto(*e.dica,
                          QStringLiteral("font-style:italic; color:#475569; background:#F1F5F9; border-radius:6px; "
                                         "padding:6px 10px; margin-left:34px;"),
                          c, true);
        d->setObjectName(QStringLiteral("ajudaDica"));
        cv->addWidget(d);
      }
      v->addWidget(c);
    }

    auto* res =
        ajCartao(pagina, QStringLiteral("ajudaResultado"), QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"));
    auto* rv = new QVBoxLayout(res);
    rv->setContentsMargins(16, 12, 16, 12);
    rv->addWidget(ajTexto(QStringLiteral("RESULTADO ESPERADO:"),
                          QStringLiteral("font-size:11px; font-weight:bold; color:#15803D;"), res));
    rv->addWidget(ajTexto(a.resultadoEsperado, QStringLiteral("color:#14532D;"), res, true));
    v->addWidget(res);

    if (!a.dicas.isEmpty()) {
      auto* c = ajCartao(pagina, QStringLiteral("ajudaDicas"));
      auto* cv = new QVBoxLayout(c);
      cv->setContentsMargins(16, 12, 16, 12);
      cv->addWidget(
          ajTexto(QStringLiteral("Dicas para o Dia a Dia"), QStringLiteral("font-weight:bold; font-size:15px;"), c));
      for (const QString& t : a.dicas)
        cv->addWidget(ajTexto(QStringLiteral("→  ") + t, QStringLiteral("color:#334155;"), c, true));
      v->addWidget(c);
    }

    if (!a.problemasComuns.isEmpty()) {
      v->addWidget(ajTexto(QStringLiteral("Problemas Comuns e Como Resolver"),
                           QStringLiteral("font-weight:bold; font-size:15px; color:#0F172A;"), pagina));
      for (const AjudaProblemaModel& pr : a.problemasComuns) {
        auto* c =
            ajCartao(pagina, QStringLiteral("ajudaProblema"), QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"));
        auto* cv = new QVBoxLayout(c);
        cv->setContentsMargins(16, 12, 16, 12);
        cv->addWidget(ajTexto(pr.problema, QStringLiteral("font-weight:bold; color:#991B1B;"), c, true));
        cv->addWidget(ajTexto(QStringLiteral("• Causa: ") + pr.causa, QStringLiteral("color:#7F1D1D;"), c, true));
        cv->addWidget(
            ajTexto(QStringLiteral("• Como resolver: ") + pr.solucao, QStringLiteral("color:#7F1D1D;"), c, true));
        v->addWidget(c);
      }
    }

    if (!a.artigosRelacionadosIds.isEmpty()) {
      v->addWidget(ajTexto(QStringLiteral("Artigos Relacionados"),
                           QStringLiteral("font-weight:bold; font-size:15px; color:#0F172A;"), pagina));
      auto* linha = new QHBoxLayout;
      for (const QString& id : a.artigosRelacionadosIds) {
        auto* chip = new QPushButton(tituloRelacionado(id), pagina);
        chip->setObjectName(QStringLiteral("ajudaRelacionado"));
        chip->setProperty("artigoId", id);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral("QPushButton { background:#FFFFFF; border:1px solid #CBD5E1; "
                           "border-radius:14px; padding:6px 12px; color:#1D4ED8; }"));
        const AjudaDependencias deps = deps_;
        connect(chip, &QPushButton::clicked, this, [this, deps, id] { ajAbrirArtigo(this, deps, id); });
        linha->addWidget(chip);
      }
      linha->addStretch();
      v->addLayout(linha);
    }

    auto* fb = ajCartao(pagina, QStringLiteral("ajudaFeedback"));
    auto* fv = new QVBoxLayout(fb);
    fv->setContentsMargins(16, 14, 16, 14);
    fv->addWidget(
        ajTexto(QStringLiteral("Este artigo ajudou você?"), QStringLiteral("font-weight:bold; font-size:15px;"), fb));
    fv->addWidget(ajTexto(QStringLiteral("Sua opinião nos ajuda a aprimorar as instruções do sistema Balcora."),
                          QStringLiteral("color:#64748B;"), fb));
    if (!feedbackEnviado_) {
      auto* bh = new QHBoxLayout;
      auto* sim = new QPushButton(QStringLiteral("Sim, ajudou"), fb);
      sim->setObjectName(QStringLiteral("ajudaSim"));
      auto* nao = new QPushButton(QStringLiteral("Não ajudou"), fb);
      nao->setObjectName(QStringLiteral("ajudaNao"));
      nao->setStyleSheet(QStringLiteral("QPushButton { color:#DC2626; }"));
      connect(sim, &QPushButton::clicked, this, [this] { responder(true, std::nullopt); });
      connect(nao, &QPushButton::clicked, this, [this] { perguntarMelhoria(); });
      bh->addWidget(sim);
      bh->addWidget(nao);
      bh->addStretch();
      fv->addLayout(bh);
    } else {
      auto* ok = ajTexto(ajudou_ ? QStringLiteral("Obrigado pelo seu feedback positivo!")
                                 : QStringLiteral("Obrigado! Trabalharemos para melhorar este artigo."),
                         QStringLiteral("color:#15803D; font-weight:bold;"), fb);
      ok->setObjectName(QStringLiteral("ajudaObrigado"));
      fv->addWidget(ok);
    }
    v->addWidget(fb);
    v->addStretch();
  }
  delete raiz->replaceWidget(conteudo_, novo);
  conteudo_->deleteLater();
  conteudo_ = novo;
  novo->show();
}

bool abrirArtigoDeAjuda(QWidget* contexto, const QString& artigoId) {
  if (!contexto) return false;
  MainLayout* layout = nullptr;
  for (QWidget* w = contexto; w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  // a page over the window is not inside the layout: look for it in the window
  if (!layout) layout = contexto->window()->findChild<MainLayout*>();
  if (!layout || !layout->registry()) return false;
  AjudaDependencias deps;
  deps.provider = layout->registry()->as<AjudaProvider>(HolderId::ajuda);
  if (!deps.provider) return false;
  QPointer<MainLayout> l(layout);
  deps.onNavegar = [l](const QString& rota) {
    if (l) l->navegarPara(rota);
  };
  ajAbrirArtigo(contexto, deps, artigoId);
  return true;
}

QWidget* criarCentralAjuda(QWidget* contexto) { return new CentralAjudaScreen({}, {}, contexto); }

QString rotuloModuloAjuda(const QString& moduloKey) {
  static const QHash<QString, QString> rotulos{{QStringLiteral("configuracoes"), QStringLiteral("CONFIGURAÇÕES")},
                                               {QStringLiteral("relatorios"), QStringLiteral("RELATÓRIOS")},
                                               {QStringLiteral("promocoes"), QStringLiteral("PROMOÇÕES")},
                                               {QStringLiteral("servicos"), QStringLiteral("SERVIÇOS")},
                                               {QStringLiteral("usuarios"), QStringLiteral("USUÁRIOS")},
                                               {QStringLiteral("cadastros"), QStringLiteral("CADASTROS")},
                                               {QStringLiteral("estoque-compras"), QStringLiteral("ESTOQUE E COMPRAS")},
                                               {QStringLiteral("vendas-pdv"), QStringLiteral("VENDAS E PDV")}};
  const QString chave = moduloKey.trimmed().toLower();
  return rotulos.value(chave, moduloKey.trimmed().toUpper());
}
