/*
 * Shows the restaurant menu in three tabs (dishes, add-on groups and combos) and lets the user
 * switch a dish on or off. Data flows one way: a reload reads the lists on a background task, the
 * callback stores them in the screen, and the content below the title bar is thrown away and built
 * anew from those stored lists. A switch on a dish card does not edit the stored list; it writes
 * through the repository and then starts the same reload. Background work holds its own copies of
 * the repository and database pointers, and callbacks reach the screen through a QPointer, since
 * the screen may be gone when they run. A small dialog shows the digital menu's address as a QR
 * code and as text.
 */
#include "screens/restaurante/cardapio/cardapio_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "models/categoria_model.h"
#include "repositories/restaurante/restaurante_cardapio_repository.h"
#include "repositories/restaurante/restaurante_config_repository.h"
#include "screens/pdv/checkout/pix_mercado_pago_dialog.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/restaurante/restaurante_contexto.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"

// Result carried from the background read to the callback. An empty optional means that read
// failed, while an optional holding an empty list is a real answer and does replace what the
// screen shows.
struct CardapioScreen::Carga {
  std::optional<DbRows> produtos;
  std::optional<QList<RestauranteGrupoComplementoModel>> grupos;
  std::optional<QList<RestauranteComboModel>> combos;
};

namespace {

// Lays out one card, with the left widget taking all spare width. The right widget may be null.
// Both are reparented to the card through its layout, so deleting the card deletes them. The style
// selects by object name because QLabel is itself a QFrame, and a bare QFrame rule would draw the
// border around the labels inside too.
QWidget* cdCartaoLinha(QWidget* esquerda, QWidget* direita) {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("cartaoCardapio"));
  f->setStyleSheet(QStringLiteral(
      "QFrame#cartaoCardapio { background:#FFFFFF; border:1px solid #E5E7EB; border-radius:8px; }"));
  auto* l = new QHBoxLayout(f);
  l->setContentsMargins(14, 10, 14, 10);
  l->addWidget(esquerda, 1);
  if (direita) l->addWidget(direita, 0, Qt::AlignVCenter);
  return f;
}

// The extra title style is appended after the base one, so a property given in both takes the
// later value: a dish that is off passes color:#9CA3AF, which overrides #111827 while the bold
// weight stays.
QWidget* cdTextos(const QString& titulo, const QString& subtitulo, const QString& estiloTitulo = {}) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  auto* t = new QLabel(titulo);
  t->setObjectName(QStringLiteral("tituloCartao"));
  t->setStyleSheet(QStringLiteral("font-weight:700; color:#111827;") + estiloTitulo);
  auto* s = new QLabel(subtitulo);
  s->setObjectName(QStringLiteral("subtituloCartao"));
  s->setStyleSheet(QStringLiteral("color:#6B7280; font-size:12px;"));
  l->addWidget(t);
  l->addWidget(s);
  return w;
}

// Stacks the cards in a scroll area, or shows the given message when there are none. The closing
// stretch takes up leftover height, so a short list stays at the top instead of spreading out.
QWidget* cdLista(const QList<QWidget*>& itens, const QString& vazio) {
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setSpacing(8);
  if (itens.isEmpty()) {
    auto* t = new QLabel(vazio);
    t->setObjectName(QStringLiteral("listaVazia"));
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("color:#6B7280; padding:40px;"));
    l->addWidget(t);
  }
  for (QWidget* i : itens) l->addWidget(i);
  l->addStretch(1);
  area->setWidget(w);
  return area;
}

// The default stands in only for a missing column or a NULL. A stored empty string or zero is
// returned as it is, so a preparation time of 0 reads "0" and not "15".
QString cdTexto(const DbRow& r, const char* k, const QString& padrao) {
  const QVariant v = r.value(QString::fromLatin1(k));
  return v.isNull() || !v.isValid() ? padrao : v.toString();
}

}  // namespace

CardapioScreen::CardapioScreen(Dependencias d, QWidget* parent) : QWidget(parent), deps_(std::move(d)) {
  setObjectName(QStringLiteral("cardapioScreen"));
  repo_ = deps_.repositorio ? deps_.repositorio
                            : std::make_shared<RestauranteCardapioRepository>(
                                  deps_.database, RestauranteContexto::outbox(), RestauranteContexto::empresaAtual());
  // The root must stay a QVBoxLayout: construir() casts layout() to that type without checking.
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(24, 20, 24, 20);
  raiz->setSpacing(12);
  auto* topo = new QHBoxLayout;
  auto* t = new QVBoxLayout;
  auto* titulo = new QLabel(QStringLiteral("Cardápio do Restaurante"));
  titulo->setStyleSheet(QStringLiteral("font-size:20px; font-weight:700; color:#111827;"));
  auto* sub = new QLabel(QStringLiteral("Gestão de pratos, setores de produção, grupos de complementos e cardápio digital"));
  sub->setStyleSheet(QStringLiteral("color:#6B7280;"));
  t->addWidget(titulo);
  t->addWidget(sub);
  topo->addLayout(t, 1);
  QPointer<CardapioScreen> self(this);
  auto* qr = AppButton::secondary(QStringLiteral("Cardápio Digital (QR Code)"), [self] {
    if (self) self->abrirCardapioDigital();
  });
  qr->setObjectName(QStringLiteral("botaoCardapioDigital"));
  qr->setIconName(QStringLiteral("qr_code_2"));
  qr->setButtonSize(AppButtonSize::small);
  auto* atualizar = new AppButton(QStringLiteral("Atualizar"), [self] {
    if (self) self->recarregar();
  });
  atualizar->setIconName(QStringLiteral("refresh"));
  atualizar->setButtonSize(AppButtonSize::small);
  topo->addWidget(qr, 0, Qt::AlignTop);
  topo->addWidget(atualizar, 0, Qt::AlignTop);
  raiz->addLayout(topo);
  construir();
  recarregar();
}

CardapioScreen::~CardapioScreen() = default;

// Returns the configured address, trimmed. A missing one, one made only of spaces, or a failure to
// read the configuration all give the default address, so the dialog can open in each of these
// cases.
QString CardapioScreen::enderecoCardapioDigital(const std::shared_ptr<Database>& database) {
  try {
    const auto url = RestauranteConfigRepository::carregar(database).cardapioDigitalUrl;
    if (url && !url->trimmed().isEmpty()) return url->trimmed();
  } catch (const std::exception&) {
  }
  return kEnderecoPadrao;
}

// Shows the loading indicator at once, then reads on a background task and rebuilds in the
// callback. The recarregado signal goes out after the new content is in place, even when some of
// the reads failed.
void CardapioScreen::recarregar() {
  carregando_ = true;
  construir();
  QPointer<CardapioScreen> self(this);
  // Copied into the lambda so that the task owns what it uses and never touches the screen's
  // members from the background.
  auto repo = repo_;
  auto db = deps_.database;
  runInBackground<Carga>(
      this,
      [repo, db] {
        // each list stands alone: one that fails keeps what the screen had
        Carga c;
        try {
          auto d = db ? db : DatabaseHelper::instance().database();
          // The LEFT JOIN keeps products without a category; their categoria_nome comes back NULL
          // and the card shows the no-category label. Dishes switched off the menu are not
          // filtered out, otherwise they could not be switched on again here.
          c.produtos = d->rawQuery(QStringLiteral(
              "SELECT p.*, c.nome AS categoria_nome FROM produtos p LEFT JOIN categorias c ON c.id = p.categoria_id "
              "WHERE p.ativo = 1 AND p.deletado_em IS NULL ORDER BY p.descricao ASC"));
        } catch (const std::exception&) {
        }
        try {
          c.grupos = repo->listarGruposComplementos();
        } catch (const std::exception&) {
        }
        try {
          c.combos = repo->listarCombos();
        } catch (const std::exception&) {
        }
        return c;
      },
      [self](Carga c, std::exception_ptr) {
        if (!self) return;
        if (c.produtos) self->produtos_ = *c.produtos;
        if (c.grupos) self->grupos_ = *c.grupos;
        if (c.combos) self->combos_ = *c.combos;
        // Must be cleared before construir(), which picks between the indicator and the tabs by
        // this flag.
        self->carregando_ = false;
        self->construir();
        emit self->recarregado();
      });
}

// Replaces the whole content widget, so no pointer to a card or tab may be kept across a call.
void CardapioScreen::construir() {
  auto* raiz = static_cast<QVBoxLayout*>(layout());
  const int aba = abas_ ? abas_->currentIndex() : 0;
  if (conteudo_) {
    raiz->removeWidget(conteudo_);
    // The old content leaves the screen now but is deleted only once control returns to the event
    // loop, so a handler still running inside it can finish.
    conteudo_->hide();
    conteudo_->setParent(nullptr);
    conteudo_->deleteLater();
    conteudo_ = nullptr;
    // When the tabs are showing, abas_ and conteudo_ point to the same widget, so both are dropped
    // together.
    abas_ = nullptr;
  }
  if (carregando_) {
    conteudo_ = new AppLoadingIndicator(QStringLiteral("Carregando cardápio..."));
  } else {
    abas_ = new QTabWidget;
    abas_->setObjectName(QStringLiteral("abasCardapio"));
    // "&&": a single "&" would mark a shortcut letter
    abas_->addTab(abaProdutos(), QStringLiteral("Pratos && Bebidas (%1)").arg(produtos_.size()));
    abas_->addTab(abaGrupos(), QStringLiteral("Complementos && Adicionais (%1)").arg(grupos_.size()));
    abas_->addTab(abaCombos(), QStringLiteral("Combos && Promoções (%1)").arg(combos_.size()));
    abas_->setCurrentIndex(aba);
    conteudo_ = abas_;
  }
  raiz->addWidget(conteudo_, 1);
}

QWidget* CardapioScreen::abaProdutos() {
  QList<QWidget*> itens;
  QPointer<CardapioScreen> self(this);
  for (const DbRow& p : produtos_) {
    const QString id = p.value(QStringLiteral("id")).toString();
    const QVariant disp = p.value(QStringLiteral("disponivel_cardapio"));
    // A dish with no value recorded counts as available: NULL gives true, 1 gives true, and only 0
    // gives false.
    const bool disponivel = disp.isNull() || !disp.isValid() || disp.toInt() != 0;
    // The three texts go in through a single arg() call, which substitutes them in one pass. With
    // chained calls, a category named "Promo %2" would have its own "%2" replaced by the sector.
    const QString sub = QStringLiteral("Categoria: %1 • Setor: %2 • Tempo: %3min")
                            .arg(cdTexto(p, "categoria_nome", CategoriaModel::semCategoria()),
                                 cdTexto(p, "setor_producao", QStringLiteral("COZINHA")),
                                 cdTexto(p, "tempo_preparo_minutos", QStringLiteral("15")));
    auto* esquerda = cdTextos(p.value(QStringLiteral("descricao")).toString(), sub,
                            disponivel ? QString() : QStringLiteral("color:#9CA3AF; text-decoration:line-through;"));
    auto* direita = new QWidget;
    auto* l = new QHBoxLayout(direita);
    l->setContentsMargins(0, 0, 0, 0);
    auto* preco = new QLabel(CurrencyFormatter::formatCentavos(p.value(QStringLiteral("preco_venda_centavos")).toLongLong()));
    preco->setStyleSheet(QStringLiteral("font-weight:700; color:#111827;"));
    l->addWidget(preco);
    // The switch's own value is ignored: the callback sends the opposite of the state the card was
    // drawn with, so a dish drawn as available asks for false. The reload that follows builds a
    // new card with a new captured state.
    auto* chave = new AppSwitch(
        disponivel,
        [self, id, disponivel](bool) {
          if (self) self->alternar(id, !disponivel);
        },
        QString(), QStringLiteral("Disponível"), QStringLiteral("Indisponível"));
    chave->setObjectName(QStringLiteral("disponivel_") + id);
    l->addWidget(chave);
    auto* c = cdCartaoLinha(esquerda, direita);
    c->setProperty("produtoId", id);
    itens << c;
  }
  return cdLista(itens, QStringLiteral("Nenhum produto cadastrado no catálogo central."));
}

QWidget* CardapioScreen::abaGrupos() {
  QList<QWidget*> itens;
  for (const RestauranteGrupoComplementoModel& g : grupos_) {
    auto* caixa = new QWidget;
    auto* l = new QVBoxLayout(caixa);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(cdTextos(g.nome + (g.obrigatorio ? QStringLiteral(" (Obrigatório)") : QStringLiteral(" (Opcional)")),
                        QStringLiteral("%1 itens cadastrados (Mín: %2, Máx: %3)")
                            .arg(g.itens.size())
                            .arg(g.minQtd)
                            .arg(g.maxQtd)));
    for (const RestauranteComplementoItemModel& i : g.itens) {
      auto* linha = new QWidget;
      auto* h = new QHBoxLayout(linha);
      h->setContentsMargins(12, 0, 0, 0);
      h->addWidget(new QLabel(i.nome), 1);
      // Prices are whole centavos, so anything below 1, zero or negative, reads "Gratuito"; 250
      // gets a "+ " before the formatted amount.
      auto* preco = new QLabel(i.precoAdicionalCentavos < 1
                                   ? QStringLiteral("Gratuito")
                                   : QStringLiteral("+ ") + CurrencyFormatter::formatCentavos(i.precoAdicionalCentavos));
      preco->setObjectName(QStringLiteral("precoComplemento"));
      preco->setStyleSheet(i.precoAdicionalCentavos < 1 ? QStringLiteral("color:#9CA3AF;")
                                                        : QStringLiteral("color:#16A34A; font-weight:600;"));
      h->addWidget(preco);
      l->addWidget(linha);
    }
    // No right-hand widget here, because each add-on carries its price on its own line.
    itens << cdCartaoLinha(caixa, nullptr);
  }
  return cdLista(itens, QStringLiteral("Nenhum grupo de adicionais/complementos cadastrado."));
}

QWidget* CardapioScreen::abaCombos() {
  QList<QWidget*> itens;
  for (const RestauranteComboModel& c : combos_) {
    auto* preco = new QLabel(CurrencyFormatter::formatCentavos(c.precoComboCentavos));
    preco->setStyleSheet(QStringLiteral("color:#16A34A; font-weight:700;"));
    // A combo with a missing or empty description shows how many items it has instead.
    itens << cdCartaoLinha(cdTextos(c.nome, c.descricao && !c.descricao->isEmpty()
                                            ? *c.descricao
                                            : QStringLiteral("%1 itens no combo").arg(c.itens.size())),
                         preco);
  }
  return cdLista(itens, QStringLiteral("Nenhum combo cadastrado."));
}

// Runs the permission check and the write in one background task; an exception from either arrives
// in the callback as erro.
void CardapioScreen::alternar(const QString& produtoId, bool disponivel) {
  QPointer<CardapioScreen> self(this);
  auto repo = repo_;
  const std::shared_ptr<Database> db = deps_.database;
  runInBackground<bool>(
      this,
      [repo, db, produtoId, disponivel] {
        // a dish is a product: taking it off the menu is an edit of the product register
        const GuardaDeAcesso::Resultado ato =
            GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("alterar os pratos do cardápio"), db);
        // Comes after the permission check, so a check that throws leaves the dish unchanged.
        repo->alternarDisponibilidadePrato(produtoId, disponivel);
        return true;
      },
      [self](bool, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          // the program's own words reach the screen; an engine's stay in the log
          QString texto = QStringLiteral("Não foi possível alterar o prato no cardápio.");
          // An exception_ptr cannot be inspected directly, so it is rethrown to sort it by type:
          // an AppException replaces the general message, while another standard exception is
          // logged and the general message stays.
          try {
            std::rethrow_exception(erro);
          } catch (const AppException& e) {
            texto = e.mensagem();
          } catch (const std::exception& e) {
            Log::warn(QStringLiteral("[Cardapio] ") + QString::fromUtf8(e.what()));
          }
          showBlurredPopup(self, texto, QStringLiteral("Cardápio"), PopupType::error);
        }
        // Reloads after a failure as well, so the switch the user moved is redrawn from the stored
        // state.
        self->recarregar();
      });
}

void CardapioScreen::abrirCardapioDigital() {
  auto* d = new CardapioDigitalDialog(this, enderecoCardapioDigital(deps_.database));
  // The dialog deletes itself on closing, so no pointer to it is kept. The address is read again
  // at each opening.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
}

CardapioDigitalDialog::CardapioDigitalDialog(QWidget* context, const QString& endereco)
    : AppOverlayDialog(context, 0.45, true) {
  setObjectName(QStringLiteral("cardapioDigitalDialog"));
  setCardMaxWidth(420);
  auto* l = new QVBoxLayout(card());
  l->setContentsMargins(24, 20, 24, 20);
  l->setSpacing(12);
  auto* titulo = new QLabel(QStringLiteral("Cardápio Digital do Estabelecimento"));
  titulo->setStyleSheet(QStringLiteral("font-size:17px; font-weight:700; color:#111827;"));
  l->addWidget(titulo);
  auto* guia = new QLabel(QStringLiteral("Aponte a câmera do celular para consultar o cardápio digital atualizado:"));
  guia->setWordWrap(true);
  guia->setAlignment(Qt::AlignCenter);
  l->addWidget(guia);
  auto* qr = new QLabel;
  qr->setObjectName(QStringLiteral("qrCardapio"));
  // The box is 16 pixels larger than the 200 passed to the drawing call, so an image of that size
  // keeps 8 pixels free on each side, border included.
  qr->setFixedSize(216, 216);
  qr->setAlignment(Qt::AlignCenter);
  qr->setStyleSheet(QStringLiteral("background:#FFFFFF; border:1px solid #E5E7EB;"));
  qr->setPixmap(QPixmap::fromImage(ModalPixMercadoPagoDialog::desenharQrCode(endereco, 200)));
  l->addWidget(qr, 0, Qt::AlignHCenter);
  auto* rotulo = new QLabel(endereco);
  rotulo->setObjectName(QStringLiteral("enderecoCardapio"));
  rotulo->setAlignment(Qt::AlignCenter);
  rotulo->setStyleSheet(QStringLiteral("color:#6B7280; font-size:11px; font-family:monospace;"));
  // The same address that the QR code holds, selectable so it can be copied without a phone.
  rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->addWidget(rotulo);
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), [this] { close(); });
  fechar->setObjectName(QStringLiteral("fecharCardapioDigital"));
  l->addWidget(fechar, 0, Qt::AlignRight);
}
