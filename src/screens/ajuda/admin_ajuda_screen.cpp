#include "screens/ajuda/admin_ajuda_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/ajuda_provider.h"
#include "screens/ajuda/ajuda_kit.h"
#include "screens/ajuda/ajuda_telas.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"

std::optional<AjudaArtigoModel> montarArtigoDoFormulario(const AjudaArtigoFormCampos& campos,
                                                         const std::optional<AjudaArtigoModel>& existente,
                                                         const QDateTime& agora, const QString& novoId) {
  const QString titulo = campos.titulo.trimmed();
  if (titulo.isEmpty()) return std::nullopt;
  AjudaArtigoModel a;
  if (existente) {
    a = *existente;
  } else {
    a.id = novoId;
    a.categoriaId = QStringLiteral("produtos");
    a.moduloKey = QStringLiteral("produtos");
    a.antesDeComecar = {QStringLiteral("Verifique os dados cadastrais.")};
    AjudaEtapaModel etapa;
    etapa.numero = 1;
    etapa.titulo = QStringLiteral("Acesse a tela");
    etapa.texto = QStringLiteral("Selecione a tela no menu principal.");
    a.passoAPasso = {etapa};
    a.dicas = {QStringLiteral("Mantenha os cadastros sempre atualizados.")};
    a.problemasComuns.clear();
    a.artigosRelacionadosIds.clear();
    a.versao = 1;
    a.ativo = true;
    a.visualizacoes = a.feedbackPositivo = a.feedbackNegativo = 0;
  }
  a.titulo = titulo;
  a.descricao = campos.descricao.trimmed();
  a.ondeEncontrar = campos.ondeEncontrar.trimmed();
  a.resultadoEsperado = campos.resultadoEsperado.trimmed();
  const QString rota = campos.rota.trimmed();
  a.rotaRelacionada = rota.isEmpty() ? std::nullopt : std::optional<QString>(rota);
  a.palavrasChave.clear();
  // empty pieces stay: the next read drops them
  for (const QString& p : campos.palavrasChave.split(QLatin1Char(','))) a.palavrasChave << p.trimmed().toLower();
  a.atualizadoEm = agora;
  return a;
}

AdminAjudaScreen::AdminAjudaScreen(AjudaDependencias deps, std::function<void()> onVoltar, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), onVoltar_(std::move(onVoltar)) {
  setObjectName(QStringLiteral("adminAjudaScreen"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  QWidget* cabecalho = ajCabecalho(
      this, QStringLiteral("Voltar (ESC)"),
      [this] {
        if (onVoltar_) onVoltar_();
      },
      QStringLiteral("admin_panel_settings"), QString(), QStringLiteral("Administração da Central de Ajuda"),
      QStringLiteral("Gerencie artigos, palavras-chave e orientações oficiais do sistema."));
  if (auto* volta = cabecalho->findChild<QToolButton*>(QStringLiteral("ajudaVoltar")))
    volta->setEnabled(bool(onVoltar_));
  auto* novo = AppButton::primary(
      QStringLiteral("Novo Artigo"), [this] { abrirFormArtigo(); }, cabecalho);
  novo->setObjectName(QStringLiteral("novoArtigoAjuda"));
  novo->setShortcutLabel(QStringLiteral("F2"));
  if (auto* h = qobject_cast<QHBoxLayout*>(cabecalho->layout())) h->addWidget(novo);
  raiz->addWidget(cabecalho);

  QWidget* pagina = nullptr;
  QVBoxLayout* col = nullptr;
  raiz->addWidget(ajRolagem(this, &pagina, &col), 1);
  filtro_ = new QLineEdit(pagina);
  filtro_->setObjectName(QStringLiteral("adminAjudaBusca"));
  filtro_->setPlaceholderText(QStringLiteral("Filtrar artigos cadastrados por título ou módulo..."));
  filtro_->setMinimumHeight(38);
  filtro_->setStyleSheet(
      QStringLiteral("QLineEdit { border:1px solid #CBD5E1; border-radius:8px; padding:0 10px; "
                     "background:#FFFFFF; font-size:13px; } QLineEdit:focus { border:2px solid %1; }")
          .arg(kAjPrimaria.name()));
  connect(filtro_, &QLineEdit::textChanged, this, [this](const QString& t) {
    filtroAtual_ = t.trimmed().toLower();
    redesenhar();
  });
  col->addWidget(filtro_);
  lista_ = new QWidget(pagina);
  listaLayout_ = new QVBoxLayout(lista_);
  listaLayout_->setContentsMargins(0, 0, 0, 0);
  listaLayout_->setSpacing(10);
  col->addWidget(lista_);
  col->addStretch();

  AppScreenShortcutActions a;
  a.searchFocus = filtro_;
  a.onNew = [this] { abrirFormArtigo(); };
  // Escape leaves at once, also with text in the filter
  a.onBack = [this] {
    if (onVoltar_) onVoltar_();
  };
  new AppScreenShortcuts(this, a);
  filtro_->setProperty(AppScreenShortcuts::kWantsEscapeProperty, false);

  if (deps_.provider) {
    connect(deps_.provider.data(), &AjudaProvider::changed, this, [this] { redesenhar(); });
    // the editor reaches every article, not only the most viewed the centre shows
    deps_.provider->carregarTodos();
  }
  redesenhar();
}

bool AdminAjudaScreen::passaNoFiltro(const AjudaArtigoModel& a, const QString& filtro) {
  if (filtro.isEmpty()) return true;
  return a.titulo.toLower().contains(filtro) || a.moduloKey.toLower().contains(filtro);
}

void AdminAjudaScreen::redesenhar() {
  ajLimpar(listaLayout_);
  AjudaProvider* p = deps_.provider.data();
  if (!p) {
    listaLayout_->addWidget(
        ajTexto(QStringLiteral("A central de ajuda não está disponível."), QStringLiteral("color:#64748B;"), lista_));
    return;
  }
  int mostrados = 0;
  for (const AjudaArtigoModel& a : p->todosArtigos()) {
    if (!passaNoFiltro(a, filtroAtual_)) continue;
    ++mostrados;
    auto* linha = ajCartao(lista_, QStringLiteral("adminArtigo_") + a.id);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(16, 12, 12, 12);
    h->setSpacing(12);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(3);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(8);
    auto* tag = ajTexto(rotuloModuloAjuda(a.moduloKey),
                        QStringLiteral("font-size:10px; font-weight:bold; color:%1; background:#DBEAFE; "
                                       "border-radius:4px; padding:2px 6px;")
                            .arg(kAjPrimaria.name()),
                        linha);
    tag->setObjectName(QStringLiteral("adminArtigoModulo"));
    topo->addWidget(tag);
    auto* titulo = ajTexto(a.titulo, QStringLiteral("font-size:14px; font-weight:bold; color:#0F172A;"), linha);
    titulo->setObjectName(QStringLiteral("adminArtigoTitulo"));
    topo->addWidget(titulo, 1);
    textos->addLayout(topo);
    textos->addWidget(ajTexto(a.ondeEncontrar, QStringLiteral("font-size:12px; color:#64748B;"), linha, true));
    h->addLayout(textos, 1);
    auto* numeros = new QVBoxLayout;
    numeros->setSpacing(2);
    auto* acessos = ajTexto(QString::number(a.visualizacoes) + QStringLiteral(" acessos"),
                            QStringLiteral("font-size:13px; font-weight:bold; color:#334155;"), linha);
    acessos->setObjectName(QStringLiteral("adminArtigoAcessos"));
    acessos->setAlignment(Qt::AlignRight);
    numeros->addWidget(acessos);
    auto* feedback = ajTexto(QStringLiteral("Útil: %1  Não útil: %2").arg(a.feedbackPositivo).arg(a.feedbackNegativo),
                             QStringLiteral("font-size:11px; color:#64748B;"), linha);
    feedback->setObjectName(QStringLiteral("adminArtigoFeedback"));
    feedback->setAlignment(Qt::AlignRight);
    numeros->addWidget(feedback);
    h->addLayout(numeros);
    auto* editar = new QToolButton(linha);
    editar->setObjectName(QStringLiteral("editarArtigoAjuda"));
    editar->setText(MaterialIcons::glyph(QStringLiteral("edit")));
    editar->setFont(MaterialIcons::font(20));
    editar->setToolTip(QStringLiteral("Editar Artigo"));
    editar->setCursor(Qt::PointingHandCursor);
    editar->setStyleSheet(
        QStringLiteral("QToolButton { border:none; color:%1; padding:6px; }").arg(kAjPrimaria.name()));
    const AjudaArtigoModel artigo = a;
    connect(editar, &QToolButton::clicked, this, [this, artigo] { abrirFormArtigo(artigo); });
    h->addWidget(editar);
    listaLayout_->addWidget(linha);
  }
  if (mostrados == 0)
    listaLayout_->addWidget(ajTexto(filtroAtual_.isEmpty() ? QStringLiteral("Nenhum artigo cadastrado.")
                                                           : QStringLiteral("Nenhum artigo corresponde ao filtro."),
                                    QStringLiteral("font-size:13px; color:#64748B;"), lista_));
}

void AdminAjudaScreen::abrirFormArtigo(const std::optional<AjudaArtigoModel>& artigo) {
  if (form_) return;
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto campo = [&](const QString& nome, const QString& rotulo, const QString& inicial, bool foco) {
    AppTextField::Options o;
    o.label = rotulo;
    o.initialValue = inicial;
    o.autofocus = foco;
    auto* f = new AppTextField(o, conteudo);
    f->setObjectName(nome);
    v->addWidget(f);
    return f;
  };
  auto area = [&](const QString& nome, const QString& rotulo, const QString& inicial) {
    AppTextArea::Options o;
    o.label = rotulo;
    o.initialValue = inicial;
    o.minLines = 1;
    o.maxLines = 2;
    auto* f = new AppTextArea(o, conteudo);
    f->setObjectName(nome);
    v->addWidget(f);
    return f;
  };
  const AjudaArtigoModel base = artigo.value_or(AjudaArtigoModel{});
  const bool existe = artigo.has_value();
  auto* titulo =
      campo(QStringLiteral("campoTitulo"), QStringLiteral("Título do Artigo (Ex: Como cadastrar um produto)"),
            existe ? base.titulo : QString(), true);
  auto* descricao =
      area(QStringLiteral("campoDescricao"), QStringLiteral("Descrição Resumida"), existe ? base.descricao : QString());
  auto* onde =
      campo(QStringLiteral("campoOndeEncontrar"), QStringLiteral("Onde encontrar (Ex: Menu Lateral → Produtos)"),
            existe ? base.ondeEncontrar : QString(), false);
  auto* rota = campo(QStringLiteral("campoRota"), QStringLiteral("Identificador de Rota (Ex: cad_produtos)"),
                     existe ? base.rotaRelacionada.value_or(QString()) : QString(), false);
  auto* resultado = area(QStringLiteral("campoResultado"), QStringLiteral("Resultado Esperado"),
                         existe ? base.resultadoEsperado : QString());
  auto* palavras = campo(QStringLiteral("campoPalavrasChave"), QStringLiteral("Palavras-Chave (separadas por vírgula)"),
                         existe ? base.palavrasChave.join(QStringLiteral(", ")) : QString(), false);

  QPointer<AdminAjudaScreen> self(this);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self && self->form_) self->form_->close();
  });
  cancelar->setShortcutLabel(QStringLiteral("ESC"));
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Artigo"), {});
  salvar->setObjectName(QStringLiteral("salvarArtigoAjuda"));
  salvar->setShortcutLabel(QStringLiteral("ENTER"));
  const std::optional<AjudaArtigoModel> original = artigo;
  salvar->setOnPressed([self, original, titulo, descricao, onde, rota, resultado, palavras, salvar] {
    if (!self || !self->form_ || salvar->isLoading()) return;
    const AjudaArtigoFormCampos c{titulo->text(), descricao->text(), onde->text(),
                                  rota->text(),   resultado->text(), palavras->text()};
    const std::optional<AjudaArtigoModel> novo =
        montarArtigoDoFormulario(c, original, QDateTime::currentDateTime(), UuidUtil::v7());
    if (!novo) return;  // a blank title: nothing saved, the form stays
    if (!self->deps_.provider) {
      AppToast::error(self->form_, QStringLiteral("A central de ajuda não está disponível."));
      return;
    }
    // the form waits for the file: a save that fails keeps what was typed
    salvar->setLoading(true);
    // the form may be closed (and another opened) before the file answers
    QPointer<AppButton> botao(salvar);
    self->deps_.provider->salvarArtigo(*novo, [self, botao](std::optional<QString> erro) {
      if (!self) return;
      if (erro) {
        if (botao) {
          botao->setLoading(false);
          AppToast::error(self->form_, QStringLiteral("Não foi possível salvar o artigo."), *erro);
        }
        return;
      }
      if (botao && self->form_) self->form_->close();
      AppToast::success(self, QStringLiteral("Artigo salvo na central de ajuda."));
    });
  });

  AppDialog::Options o;
  o.subtitle = QStringLiteral("Preencha as informações para a base de conhecimento");
  o.actions = {cancelar, salvar};
  o.maxWidth = 640;
  form_ = new AppDialog(this,
                        existe ? QStringLiteral("Editar Artigo Oficial") : QStringLiteral("Criar Novo Artigo de Ajuda"),
                        conteudo, o);
  form_->setObjectName(QStringLiteral("formArtigoAjuda"));
  form_->setAttribute(Qt::WA_DeleteOnClose);
  form_->openOver();
}
