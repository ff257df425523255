#include "screens/fiscal/natureza_operacao_lookup.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "repositories/catalogo_fiscal_repository.h"
#include "repositories/natureza_operacao_repository.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"

namespace {

QLabel* rotuloLookup(const QString& texto, const QString& estilo, QWidget* parent) {
  auto* l = new QLabel(texto, parent);
  l->setStyleSheet(estilo);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

// A row or box that answers a click anywhere on it.
class LinhaClicavelLookup : public QFrame {
 public:
  explicit LinhaClicavelLookup(QWidget* parent) : QFrame(parent) { setCursor(Qt::PointingHandCursor); }
  std::function<void()> acao;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    if (acao && rect().contains(event->position().toPoint())) acao();
  }
};

// The list body of a picker: a scroll area whose content the search replaces as a whole.
struct ListaLookup {
  QScrollArea* scroll = nullptr;
  void trocar(QWidget* conteudo) {
    QWidget* antigo = scroll->takeWidget();
    scroll->setWidget(conteudo);
    if (antigo) antigo->deleteLater();
  }
};

}  // namespace

namespace NaturezaOperacaoLookupModal {

void exibir(QWidget* contexto, const std::optional<NaturezaOperacaoModel>& atual,
            std::function<void(std::optional<NaturezaOperacaoModel>)> resultado, std::shared_ptr<Database> database) {
  auto* conteudo = new QWidget;
  conteudo->setMinimumSize(560, 440);
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto filtro = std::make_shared<std::optional<QString>>(QStringLiteral("SAIDA"));
  auto termo = std::make_shared<QString>();
  auto respondido = std::make_shared<bool>(false);
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Classificação oficial para determinação das regras fiscais e CFOP");
  o.maxWidth = 640;
  auto* dialogo = new AppDialog(contexto, QStringLiteral("Selecionar Natureza da Operação"), conteudo, o);
  dialogo->setObjectName(QStringLiteral("NaturezaOperacaoLookupModal"));
  QPointer<AppDialog> d(dialogo);
  QObject::connect(dialogo, &QDialog::finished, dialogo, [respondido, resultado] {
    if (!*respondido && resultado) resultado(std::nullopt);
  });
  auto* chips = new QHBoxLayout;
  auto* contagem = new QLabel(conteudo);
  contagem->setStyleSheet(QStringLiteral("color:#64748B;font-size:11px;"));
  auto lista = std::make_shared<ListaLookup>();
  lista->scroll = new QScrollArea(conteudo);
  lista->scroll->setWidgetResizable(true);
  lista->scroll->setFrameShape(QFrame::NoFrame);
  auto carregar = std::make_shared<std::function<void()>>();
  auto* botoesChip = new QWidget(conteudo);
  auto* hc = new QHBoxLayout(botoesChip);
  hc->setContentsMargins(0, 0, 0, 0);
  const QList<std::pair<QString, std::optional<QString>>> opcoes = {
      {QStringLiteral("TODAS"), std::nullopt},
      {QStringLiteral("SAÍDAS"), QStringLiteral("SAIDA")},
      {QStringLiteral("ENTRADAS"), QStringLiteral("ENTRADA")}};
  QList<AppButton*> botoes;
  for (const auto& [rotulo, valor] : opcoes) {
    auto* b = AppButton::secondary(rotulo, {}, botoesChip);
    b->setObjectName(QStringLiteral("chip_") + rotulo);
    botoes << b;
    hc->addWidget(b);
  }
  for (int i = 0; i < botoes.size(); ++i) {
    const auto valor = opcoes.at(i).second;
    botoes.at(i)->setOnPressed([filtro, valor, carregar] {
      *filtro = valor;
      (*carregar)();
    });
  }
  chips->addWidget(botoesChip);
  chips->addStretch();
  chips->addWidget(contagem);
  AppSearchField::Options so;
  so.hint = QStringLiteral("Pesquisar por descrição ou código...");
  so.f1Prefix = false;
  so.autofocus = true;
  so.onChanged = [termo, carregar](const QString& t) {
    *termo = t;
    (*carregar)();
  };
  v->addWidget(new AppSearchField(so, conteudo));
  v->addLayout(chips);
  v->addWidget(lista->scroll, 1);
  const QString idAtual = atual ? atual->id : QString();
  *carregar = [d, filtro, termo, lista, contagem, database, idAtual, respondido, resultado] {
    if (!d) return;
    lista->trocar(new AppLoadingIndicator(QStringLiteral("Carregando..."), 24));
    const auto f = *filtro;
    const QString t = *termo;
    runInBackground<QList<NaturezaOperacaoModel>>(
        d, [database, f, t] { return NaturezaOperacaoRepository(database).buscar(t, f); },
        [d, lista, contagem, idAtual, respondido, resultado](QList<NaturezaOperacaoModel> itens,
                                                             std::exception_ptr erro) {
          if (!d || erro) return;  // a failed search leaves the last list
          contagem->setText(QString::number(itens.size()) + QStringLiteral(" naturezas"));
          auto* corpo = new QWidget;
          auto* cv = new QVBoxLayout(corpo);
          cv->setContentsMargins(0, 0, 0, 0);
          cv->setSpacing(0);
          if (itens.isEmpty()) {
            cv->addWidget(rotuloLookup(QStringLiteral("Nenhuma natureza de operação encontrada."),
                                       QStringLiteral("color:#64748B;padding:24px;"), corpo),
                          0, Qt::AlignCenter);
          }
          for (const NaturezaOperacaoModel& n : itens) {
            auto* linha = new LinhaClicavelLookup(corpo);
            linha->setObjectName(QStringLiteral("linhaLookup"));
            linha->setAccessibleName(n.id);
            const bool atualN = n.id == idAtual;
            linha->setStyleSheet(QStringLiteral("QFrame#linhaLookup{background:%1;border:none;border-bottom:1px solid "
                                                "#E2E8F0;}")
                                     .arg(atualN ? QStringLiteral("#F0FDF4") : QStringLiteral("#FFFFFF")));
            auto* lv = new QVBoxLayout(linha);
            lv->setContentsMargins(10, 6, 10, 6);
            lv->setSpacing(2);
            QString titulo = (n.codigo && !n.codigo->isEmpty() ? QStringLiteral("[") + *n.codigo + QStringLiteral("] ")
                                                               : QString()) +
                             n.descricao;
            if (n.padraoVenda || n.padraoNfce) titulo += QStringLiteral("   PADRÃO");
            lv->addWidget(rotuloLookup(
                n.tipoMovimento + QStringLiteral("  ") + titulo,
                QStringLiteral("color:#0F172A;font-size:12px;font-weight:%1;").arg(atualN ? 800 : 600), linha));
            lv->addWidget(rotuloLookup(n.badgeResumo() + QStringLiteral(" · CFOP Interno: ") + n.cfopPadraoEstadual +
                                           QStringLiteral(" | Interestadual: ") + n.cfopPadraoInterestadual,
                                       QStringLiteral("color:#64748B;font-size:11px;"), linha));
            linha->setMinimumHeight(48);
            linha->acao = [d, n, respondido, resultado] {
              *respondido = true;
              if (resultado) resultado(n);
              if (d) d->close();
            };
            cv->addWidget(linha);
          }
          cv->addStretch();
          lista->trocar(corpo);
        });
  };
  (*carregar)();
  dialogo->openOver();
}

}  // namespace NaturezaOperacaoLookupModal

namespace BuscaCfopModal {

void exibir(QWidget* contexto, const QString& tipoMovimento,
            std::function<void(std::optional<CatalogoItemModel>)> resultado, std::shared_ptr<Database> database) {
  auto* conteudo = new QWidget;
  conteudo->setMinimumSize(540, 420);
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  AppDialog::Options o;
  o.maxWidth = 580;
  const QString tipo = tipoMovimento == QLatin1String("ENTRADA") ? QStringLiteral("Entrada") : QStringLiteral("Saída");
  auto* dialogo = new AppDialog(contexto, QStringLiteral("Buscar CFOP (") + tipo + QStringLiteral(")"), conteudo, o);
  dialogo->setObjectName(QStringLiteral("BuscaCfopModal"));
  QPointer<AppDialog> d(dialogo);
  auto respondido = std::make_shared<bool>(false);
  QObject::connect(dialogo, &QDialog::finished, dialogo, [respondido, resultado] {
    if (!*respondido && resultado) resultado(std::nullopt);
  });
  auto lista = std::make_shared<ListaLookup>();
  lista->scroll = new QScrollArea(conteudo);
  lista->scroll->setWidgetResizable(true);
  lista->scroll->setFrameShape(QFrame::NoFrame);
  const QString movimento = tipoMovimento.trimmed().toUpper();
  auto buscar = std::make_shared<std::function<void(const QString&)>>();
  *buscar = [d, lista, database, movimento, respondido, resultado](const QString& termo) {
    if (!d) return;
    lista->trocar(new AppLoadingIndicator(QStringLiteral("Buscando..."), 24));
    const QString t = termo.trimmed();
    runInBackground<QList<CatalogoItemModel>>(
        d, [database, t, movimento] { return CatalogoFiscalRepository(database).getCfop(30, t, movimento); },
        [d, lista, respondido, resultado](QList<CatalogoItemModel> itens, std::exception_ptr erro) {
          if (!d) return;
          auto* corpo = new QWidget;
          auto* cv = new QVBoxLayout(corpo);
          cv->setContentsMargins(0, 0, 0, 0);
          cv->setSpacing(0);
          if (erro) {
            cv->addWidget(rotuloLookup(QStringLiteral("Não foi possível consultar o catálogo de CFOP."),
                                       QStringLiteral("color:#B91C1C;padding:24px;"), corpo),
                          0, Qt::AlignCenter);
          } else if (itens.isEmpty()) {
            cv->addWidget(rotuloLookup(QStringLiteral("Nenhum CFOP encontrado"),
                                       QStringLiteral("color:#64748B;padding:24px;"), corpo),
                          0, Qt::AlignCenter);
          }
          for (const CatalogoItemModel& item : itens) {
            auto* linha = new LinhaClicavelLookup(corpo);
            linha->setObjectName(QStringLiteral("linhaLookup"));
            linha->setAccessibleName(item.codigo);
            linha->setStyleSheet(
                QStringLiteral("QFrame#linhaLookup{background:#FFFFFF;border:none;border-bottom:1px solid #E2E8F0;}"));
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(10, 4, 10, 4);
            h->addWidget(rotuloLookup(item.codigo,
                                      QStringLiteral("background:#ECFDF5;color:#047857;font-weight:800;border-radius:"
                                                     "6px;padding:2px 8px;"),
                                      linha));
            auto* desc = rotuloLookup(item.descricao, QStringLiteral("color:#0F172A;font-size:12px;"), linha);
            desc->setText(desc->fontMetrics().elidedText(item.descricao, Qt::ElideRight, 420));
            h->addWidget(desc, 1);
            linha->setMinimumHeight(36);
            linha->acao = [d, item, respondido, resultado] {
              *respondido = true;
              if (resultado) resultado(item);
              if (d) d->close();
            };
            cv->addWidget(linha);
          }
          cv->addStretch();
          lista->trocar(corpo);
        });
  };
  AppSearchField::Options so;
  so.hint = QStringLiteral("Digite código ou texto do CFOP...");
  so.autofocus = true;
  so.onChanged = [buscar](const QString& t) { (*buscar)(t); };
  v->addWidget(new AppSearchField(so, conteudo));
  v->addWidget(lista->scroll, 1);
  (*buscar)(QString());
  dialogo->openOver();
}

}  // namespace BuscaCfopModal

NaturezaOperacaoFormField::NaturezaOperacaoFormField(const std::optional<NaturezaOperacaoModel>& atual,
                                                     std::function<void(const NaturezaOperacaoModel&)> onChanged,
                                                     std::function<void()> onGerenciar, QWidget* parent)
    : QWidget(parent), atual_(atual), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("NaturezaOperacaoFormField"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  auto* topo = new QHBoxLayout;
  auto* rotulo =
      rico(new QLabel(QStringLiteral("Natureza da Operação Padrão <span style='color:#DC2626'>*</span>"), this));
  rotulo->setStyleSheet(QStringLiteral("font-weight:600;color:#334155;font-size:12px;"));
  topo->addWidget(rotulo, 1);
  auto* gerenciar =
      AppButton::ghost(QStringLiteral("tune"), QStringLiteral("Gerenciar Naturezas"), std::move(onGerenciar), this);
  gerenciar->setObjectName(QStringLiteral("gerenciarNaturezas"));
  topo->addWidget(gerenciar);
  v->addLayout(topo);
  auto* caixa = new LinhaClicavelLookup(this);
  caixa->acao = [this] { abrir(); };
  caixa->setObjectName(QStringLiteral("caixaNatureza"));
  caixa->setStyleSheet(QStringLiteral("QFrame#caixaNatureza{background:#FFFFFF;border:%1;border-radius:8px;}")
                           .arg(atual_ ? QStringLiteral("2px solid #16A34A") : QStringLiteral("1px solid #CBD5E1")));
  auto* cv = new QVBoxLayout(caixa);
  cv->setContentsMargins(10, 6, 10, 6);
  cv->setSpacing(2);
  if (atual_) {
    auto* d = rotuloLookup(QString(), QStringLiteral("color:#0F172A;font-weight:700;font-size:12px;"), caixa);
    d->setText(d->fontMetrics().elidedText(atual_->descricao, Qt::ElideRight, 300));
    cv->addWidget(d);
    cv->addWidget(rotuloLookup(atual_->badgeResumo() + QStringLiteral("   CFOP ") + atual_->cfopPadraoEstadual +
                                   QStringLiteral(" / ") + atual_->cfopPadraoInterestadual,
                               QStringLiteral("color:#64748B;font-size:11px;"), caixa));
  } else {
    cv->addWidget(rotuloLookup(QStringLiteral("Selecione a Natureza da Operação..."),
                               QStringLiteral("color:#94A3B8;font-size:12px;"), caixa));
  }
  caixa->setMinimumHeight(56);
  caixa->setMinimumWidth(240);
  caixa->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  v->addWidget(caixa, 1);
}

void NaturezaOperacaoFormField::abrir() {
  QPointer<NaturezaOperacaoFormField> self(this);
  NaturezaOperacaoLookupModal::exibir(this, atual_, [self](std::optional<NaturezaOperacaoModel> n) {
    if (self && n && self->onChanged_) self->onChanged_(*n);
  });
}
