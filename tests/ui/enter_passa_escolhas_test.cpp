// Enter's walk through a form over every kind of control that holds a value: it changes none of
// them and goes on (in a page to the form's button, in a dialog to its confirmation from the last
// field), while a control reached by Tab still flips by Enter or Space.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "core/navigation/app_keyboard_navigation.h"
#include "core/widgets/app_clickable_frame.h"
#include "core/widgets/app_overlay_dialog.h"
#include "ui/applied_theme.h"
#include "widgets/button/app_button.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/date/app_date_range_picker.h"
#include "widgets/date/app_time_field.h"
#include "widgets/form/app_check_box.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/lookup/app_lookup_field.h"
#include "widgets/page/app_list_form_stack.h"

namespace {

// One control of the table as a form holds it: what it shows now, and the part the keys flip
// (none: it is a field or a stop of its own).
struct Controle {
  QWidget* raiz = nullptr;
  std::function<QString()> valor;
  // reached by the keys or a click: the part pressed and what it shows after each press of it (by
  // Tab: Enter, then Space; by a click: the click, then Enter, then Space)
  QWidget* alvo = nullptr;
  QStringList apertos;
  // an option of an exclusive group other than the chosen one: Tab stops on the chosen one only
  // (the arrows move among them), so only a click reaches it
  bool peloTab = true;
};

// Two cards of a mode (the return's "Total" and "Parcial"), as plain checkable push buttons.
Controle cartoesDeModo(QWidget* pai, std::shared_ptr<QString> modo) {
  Controle c;
  c.raiz = new QWidget(pai);
  auto* h = new QHBoxLayout(c.raiz);
  h->setContentsMargins(0, 0, 0, 0);
  QList<QPushButton*> cartoes;
  for (const QString& m : {QStringLiteral("total"), QStringLiteral("parcial")}) {
    auto* b = new QPushButton(m, c.raiz);
    b->setObjectName(QStringLiteral("modo_") + m);
    b->setCheckable(true);
    b->setChecked(*modo == m);
    cartoes << b;
    h->addWidget(b);
  }
  for (QPushButton* b : cartoes)
    QObject::connect(b, &QPushButton::clicked, b, [b, cartoes, modo] {
      *modo = b->text();
      for (QPushButton* o : cartoes) o->setChecked(o == b);
    });
  c.valor = [modo] { return *modo; };
  c.alvo = cartoes.last();
  c.apertos = {QStringLiteral("parcial"), QStringLiteral("parcial"), QStringLiteral("parcial")};
  return c;
}

QList<CidadeModel> tabelaDeCidades(const QString& texto, const std::optional<QString>&) {
  QList<CidadeModel> todas;
  for (const auto& [uf, nome, ibge] :
       {std::tuple{"GO", "Abadia de Goiás", 5200050LL}, std::tuple{"SP", "Campinas", 3509502LL},
        std::tuple{"SP", "Rio Claro", 3543907LL}}) {
    CidadeModel c;
    c.estadoSigla = QString::fromLatin1(uf);
    c.nome = QString::fromUtf8(nome);
    c.codigoIbge = ibge;
    if (texto.isEmpty() || c.nome.contains(texto, Qt::CaseInsensitive)) todas << c;
  }
  return todas;
}

// A catalogue of three entries, answered on the next turn as a database's would be.
class CatalogoDeTeste final : public AppLookupSource {
 public:
  void buscar(const QString& termo, int limite, int offset, Done done) override {
    QList<CatalogoItemModel> achados;
    int id = 0;
    for (const char* d : {"Cerveja de malte", "Refrigerante", "Água mineral"}) {
      CatalogoItemModel i;
      i.id = ++id;
      i.codigo = QStringLiteral("2200.00.%1").arg(id);
      i.descricao = QString::fromUtf8(d);
      if (termo.isEmpty() || i.descricao.contains(termo, Qt::CaseInsensitive)) achados << i;
    }
    achados = achados.mid(offset, limite);
    QTimer::singleShot(0, qApp, [done, achados] { done(achados); });
  }
};

// The control of kind `tipo` built under `pai`.
Controle criar(const QString& tipo, QWidget* pai) {
  Controle c;
  if (tipo.startsWith(QStringLiteral("switch"))) {
    auto* s = AppSwitch::showingPresses(tipo == QStringLiteral("switch ligado"), {}, QStringLiteral("Cliente ativo"),
                                        QStringLiteral("Ativo"), QStringLiteral("Bloqueado"), pai);
    c.raiz = c.alvo = s;
    c.valor = [s] { return s->value() ? QStringLiteral("ligado") : QStringLiteral("desligado"); };
    const QString ligou = s->value() ? QStringLiteral("desligado") : QStringLiteral("ligado");
    const QString voltou = s->value() ? QStringLiteral("ligado") : QStringLiteral("desligado");
    c.apertos = {ligou, voltou, ligou};
  } else if (tipo == QStringLiteral("caixa")) {
    auto* b = new AppCheckBox(QStringLiteral("Registrar no Caixa"), pai);
    c.raiz = c.alvo = b;
    c.valor = [b] { return b->isChecked() ? QStringLiteral("marcada") : QStringLiteral("vazia"); };
    c.apertos = {QStringLiteral("marcada"), QStringLiteral("vazia"), QStringLiteral("marcada")};
  } else if (tipo == QStringLiteral("radios")) {
    auto grupo = std::make_shared<QString>(QStringLiteral("a"));
    c.raiz = new QWidget(pai);
    auto* h = new QHBoxLayout(c.raiz);
    h->setContentsMargins(0, 0, 0, 0);
    // the radios only ask; the group shows the answer, as a screen rebuilding them does
    const auto escolher = [grupo, raiz = c.raiz](const QVariant& x) {
      *grupo = x.toString();
      for (AppRadio* r : raiz->findChildren<AppRadio*>()) r->setGroupValue(x);
    };
    for (const QString& v : {QStringLiteral("a"), QStringLiteral("b")}) {
      auto* r = new AppRadio(v, *grupo, v, {}, escolher, c.raiz);
      h->addWidget(r);
      c.alvo = r;
    }
    c.valor = [grupo] { return *grupo; };
    c.apertos = {QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("b")};
  } else if (tipo == QStringLiteral("cartões de modo")) {
    c = cartoesDeModo(pai, std::make_shared<QString>(QStringLiteral("total")));
  } else if (tipo.startsWith(QStringLiteral("cartões agrupados")) || tipo.startsWith(QStringLiteral("perfis"))) {
    // one option of two in an exclusive group (cards), or tiles a screen draws anew (profiles):
    // the one reached is the other, or the chosen one ("escolhido"), whose press keeps it
    const bool escolhido = tipo.endsWith(QStringLiteral("escolhido"));
    auto modo = std::make_shared<QString>(QStringLiteral("a"));
    c.raiz = new QWidget(pai);
    auto* h = new QHBoxLayout(c.raiz);
    h->setContentsMargins(0, 0, 0, 0);
    if (tipo.startsWith(QStringLiteral("perfis"))) {
      auto desenhar = std::make_shared<std::function<void()>>();
      QList<AppClickableFrame*> cartoes;
      for (const QString& m : {QStringLiteral("a"), QStringLiteral("b")}) {
        auto* f = new AppClickableFrame([modo, m, desenhar] {
          *modo = m;
          (*desenhar)();
        });
        f->setEscolha(true);
        f->setObjectName(QStringLiteral("perfil_") + m);
        f->setMinimumSize(60, 30);
        cartoes << f;
        h->addWidget(f);
      }
      *desenhar = [cartoes, modo] {
        for (AppClickableFrame* f : cartoes)
          f->setFrameShape(f->objectName().endsWith(*modo) ? QFrame::Box : QFrame::NoFrame);
      };
      (*desenhar)();
      c.alvo = cartoes.at(escolhido ? 0 : 1);
    } else {
      auto* grupo = new QButtonGroup(c.raiz);
      for (const QString& m : {QStringLiteral("a"), QStringLiteral("b")}) {
        auto* b = new QPushButton(m, c.raiz);
        b->setCheckable(true);
        b->setChecked(m == *modo);
        grupo->addButton(b);
        h->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, b, [modo, m] { *modo = m; });
      }
      c.alvo = grupo->buttons().at(escolhido ? 0 : 1);
      c.peloTab = escolhido;
    }
    c.valor = [modo] { return *modo; };
    const QString fica = escolhido ? QStringLiteral("a") : QStringLiteral("b");
    c.apertos = {fica, fica, fica};
  } else if (tipo == QStringLiteral("botão comum") || tipo == QStringLiteral("botão de ferramenta") ||
             tipo == QStringLiteral("cartão clicável") || tipo == QStringLiteral("botão do kit sem ação")) {
    // whatever a click acts on acts on Enter and Space, its act hung on the click as screens do
    auto apertos = std::make_shared<int>(0);
    QWidget* b = nullptr;
    if (tipo == QStringLiteral("botão comum")) {
      auto* p = new QPushButton(QStringLiteral("Voltar"), pai);
      QObject::connect(p, &QPushButton::clicked, p, [apertos] { ++*apertos; });
      b = p;
    } else if (tipo == QStringLiteral("botão de ferramenta")) {
      auto* t = new QToolButton(pai);
      t->setText(QStringLiteral("Aba"));
      t->setFocusPolicy(Qt::StrongFocus);
      QObject::connect(t, &QToolButton::clicked, t, [apertos] { ++*apertos; });
      b = t;
    } else if (tipo == QStringLiteral("cartão clicável")) {
      auto* f = new AppClickableFrame([apertos] { ++*apertos; }, pai);
      f->setMinimumSize(80, 30);
      b = f;
    } else {
      auto* k = AppButton::primary(
          QStringLiteral("Transmitir"), [] {}, pai);
      QObject::connect(k, &AppButton::clicked, k, [apertos] { ++*apertos; });
      b = k;
    }
    c.raiz = c.alvo = b;
    c.valor = [apertos] { return QStringLiteral("apertado %1").arg(*apertos); };
    c.apertos = {QStringLiteral("apertado 1"), QStringLiteral("apertado 2"), QStringLiteral("apertado 3")};
  } else if (tipo.startsWith(QStringLiteral("cidade"))) {
    auto nome =
        std::make_shared<QString>(tipo == QStringLiteral("cidade vazia") ? QString() : QStringLiteral("Campinas"));
    // the row keeps the choice and shows it, as the form's row does
    auto guarda = std::make_shared<QPointer<CidadeSelectField>>();
    auto* escolhido = new CidadeSelectField(
        *nome, QStringLiteral("SP"), tabelaDeCidades,
        [nome, guarda](const CidadeModel& m) {
          *nome = m.nome;
          if (*guarda) (*guarda)->setValores(m.nome, m.estadoSigla);
        },
        pai);
    *guarda = escolhido;
    c.raiz = escolhido;
    c.valor = [nome] { return nome->isEmpty() ? QStringLiteral("(nenhuma)") : *nome; };
  } else if (tipo.startsWith(QStringLiteral("catálogo"))) {
    auto valor = std::make_shared<std::optional<CatalogoItemModel>>();
    if (tipo == QStringLiteral("catálogo preenchido")) {
      CatalogoItemModel i;
      i.id = 2;
      i.codigo = QStringLiteral("2200.00.2");
      i.descricao = QStringLiteral("Refrigerante");
      *valor = i;
    }
    auto guarda = std::make_shared<QPointer<AppLookupField>>();
    // what hangs on the entry (a product's CEST on its NCM) is cleared by every choice, as the form does
    auto dependente = std::make_shared<QString>(*valor ? QStringLiteral("CEST 0300100") : QString());
    AppLookupField::Options o;
    o.label = QStringLiteral("NCM");
    o.value = *valor;
    o.source = std::make_shared<CatalogoDeTeste>();
    o.modalTitle = QStringLiteral("Catálogo NCM");
    // the form keeps the choice and shows it, as a form rebuilding its field does
    o.onChanged = [valor, guarda, dependente](std::optional<CatalogoItemModel> i) {
      *valor = i;
      dependente->clear();
      if (*guarda) (*guarda)->setValue(i);
    };
    auto* campo = new AppLookupField(o, pai);
    *guarda = campo;
    c.raiz = campo;
    c.valor = [valor, dependente] {
      return (*valor ? (*valor)->codigo : QStringLiteral("(nenhum)")) + QLatin1Char('/') + *dependente;
    };
  } else if (tipo == QStringLiteral("horário")) {
    auto hora = std::make_shared<QTime>(8, 30);
    auto* campo = new AppTimeField(
        *hora, [hora](const QTime& t) { *hora = t; }, QStringLiteral("Horário"), pai);
    c.raiz = campo;
    c.valor = [hora, campo] { return hora->toString(QStringLiteral("HH:mm")) + QLatin1Char('/') + campo->text(); };
  } else if (tipo == QStringLiteral("período")) {
    // a box that always shows a period and opens the period's picker, as a report's filter does
    auto periodo = std::make_shared<AppDateRangeDialog::Range>(QDate(2026, 3, 1), QDate(2026, 3, 31));
    auto* b = new QToolButton(pai);
    const auto mostrar = [b, periodo] {
      b->setText(periodo->first.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a ") +
                 periodo->second.toString(QStringLiteral("dd/MM/yyyy")));
    };
    mostrar();
    b->setProperty(AppKeyboardNavigation::kAbreSeletorProperty, true);
    b->setProperty(AppKeyboardNavigation::kSeletorComValorProperty, true);
    QObject::connect(b, &QToolButton::clicked, b, [b, periodo, mostrar] {
      showAppDateRangePicker(b, QDate(2020, 1, 1), QDate(2035, 1, 1), *periodo,
                             [periodo, mostrar](std::optional<AppDateRangeDialog::Range> r) {
                               if (!r) return;
                               *periodo = *r;
                               mostrar();
                             });
    });
    c.raiz = b;
    c.valor = [b] { return b->text(); };
  } else if (tipo == QStringLiteral("lista")) {
    auto valor = std::make_shared<QVariant>(QStringLiteral("pix"));
    AppDropdown::Options o;
    o.label = QStringLiteral("Meio de Devolução");
    o.items = {{QStringLiteral("dinheiro"), QStringLiteral("Dinheiro"), {}},
               {QStringLiteral("pix"), QStringLiteral("PIX"), {}}};
    o.value = *valor;
    o.onChanged = [valor](const QVariant& v) { *valor = v; };
    auto* d = new AppDropdown(o, pai);
    c.raiz = d;
    c.valor = [valor, d] { return valor->toString() + QLatin1Char('/') + d->shownText(); };
  } else if (tipo == QStringLiteral("controle deslizante")) {
    // a value its arrows set (a weight, a zoom): nothing for Enter or Space to choose
    auto* d = new QSlider(Qt::Horizontal, pai);
    d->setRange(0, 10);
    d->setValue(5);
    d->setFocusPolicy(Qt::StrongFocus);
    c.raiz = d;
    c.valor = [d] { return QString::number(d->value()); };
  } else if (tipo == QStringLiteral("só leitura")) {
    auto* e = new QLineEdit(QStringLiteral("000123"), pai);
    e->setReadOnly(true);
    c.raiz = e;
    c.valor = [e] { return e->text(); };
  } else if (tipo == QStringLiteral("botão")) {
    auto apertos = std::make_shared<int>(0);
    auto* b = AppButton::secondary(
        QStringLiteral("+3d"), [apertos] { ++*apertos; }, pai);
    c.raiz = b;
    c.valor = [apertos] { return QStringLiteral("apertado %1").arg(*apertos); };
  }
  c.raiz->setObjectName(QStringLiteral("sob teste"));
  return c;
}

const QStringList kTipos = {QStringLiteral("switch ligado"),
                            QStringLiteral("switch desligado"),
                            QStringLiteral("caixa"),
                            QStringLiteral("radios"),
                            QStringLiteral("cartões de modo"),
                            QStringLiteral("cartões agrupados"),
                            QStringLiteral("cartões agrupados, o escolhido"),
                            QStringLiteral("perfis"),
                            QStringLiteral("perfis, o escolhido"),
                            QStringLiteral("botão comum"),
                            QStringLiteral("botão de ferramenta"),
                            QStringLiteral("cartão clicável"),
                            QStringLiteral("botão do kit sem ação"),
                            QStringLiteral("cidade vazia"),
                            QStringLiteral("cidade preenchida"),
                            QStringLiteral("catálogo vazio"),
                            QStringLiteral("catálogo preenchido"),
                            QStringLiteral("horário"),
                            QStringLiteral("período"),
                            QStringLiteral("lista"),
                            QStringLiteral("controle deslizante"),
                            QStringLiteral("só leitura"),
                            QStringLiteral("botão")};

// The window a form lives in: a page (a form of the window) or a dialog over it, with the return's
// mode cards on top, a field before the control and, unless it is last, one after it, then the
// form's own button.
struct Formulario {
  QWidget janela;
  QPointer<AppOverlayDialog> dialogo;
  QWidget* form = nullptr;
  QLineEdit* antes = nullptr;
  QLineEdit* depois = nullptr;
  AppButton* salvar = nullptr;
  int salvos = 0;
  std::shared_ptr<QString> modoDoTopo = std::make_shared<QString>(QStringLiteral("parcial"));
  Controle controle;
  Controle topo;

  Formulario(const QString& tipo, bool noMeio, bool emDialogo) {
    janela.resize(900, 700);
    auto* lj = new QVBoxLayout(&janela);
    janela.show();
    janela.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
    QWidget* pai = &janela;
    if (emDialogo) {
      dialogo = new AppOverlayDialog(&janela, 0.5, false);
      pai = dialogo->card();
    }
    form = new QWidget(pai);
    form->setProperty(AppKeyboardNavigation::kTabPeloLayoutProperty, true);
    auto* v = new QVBoxLayout(form);
    topo = cartoesDeModo(form, modoDoTopo);
    v->addWidget(topo.raiz);
    antes = new QLineEdit(form);
    antes->setObjectName(QStringLiteral("antes"));
    v->addWidget(antes);
    controle = criar(tipo, form);
    v->addWidget(controle.raiz);
    if (noMeio) {
      depois = new QLineEdit(form);
      depois->setObjectName(QStringLiteral("depois"));
      v->addWidget(depois);
    }
    salvar = AppButton::primary(
        QStringLiteral("Salvar"), [this] { ++salvos; }, form);
    salvar->setObjectName(QStringLiteral("salvar"));
    v->addWidget(salvar);
    if (emDialogo) {
      (new QVBoxLayout(dialogo->card()))->addWidget(form);
      dialogo->openOver();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialogo));
    } else {
      lj->addWidget(form);
      form->show();
    }
    // the button's guard against a press bounced as the window opens
    QTest::qWait(AppButton::kGuardMs + 50);
    antes->setFocus(Qt::TabFocusReason);
    if (!emDialogo) AppKeyboardNavigation::focusOpeningField(form);
  }
  ~Formulario() {
    if (dialogo) dialogo->reject();
    QCoreApplication::processEvents();
  }
};

QString nome(QWidget* w) {
  if (!w) return QStringLiteral("(nada)");
  for (QWidget* p = w; p; p = p->parentWidget())
    if (!p->objectName().isEmpty()) return p->objectName();
  return QString::fromLatin1(w->metaObject()->className());
}

}  // namespace

// Enter from the field before the control, text typed at once after each key, to the form's end:
// every value stays as it was, the walk reaches the field after the control and the form's button
// (a page) or its confirmation once, from the last field (a dialog), and no mode card is pressed.
TEST(EnterPassaEscolhas, TheWalkByEnterKeepsEveryValueAndReachesTheFormsEnd) {
  const AppliedTheme tema;
  for (const bool emDialogo : {false, true})
    for (const bool noMeio : {true, false})
      for (const QString& tipo : kTipos) {
        const std::string onde = tipo.toStdString() + (noMeio ? ", no meio" : ", por último") +
                                 (emDialogo ? ", num diálogo" : ", numa página");
        SCOPED_TRACE(onde);
        Formulario f(tipo, noMeio, emDialogo);
        const QString antes = f.controle.valor();
        ASSERT_EQ(QApplication::focusWidget(), f.antes);
        QStringList caminho;
        QWidget* janelaDoForm = emDialogo ? static_cast<QWidget*>(f.dialogo) : &f.janela;
        for (int passo = 0; passo < 8 && f.salvos == 0; ++passo) {
          QWidget* w = QApplication::focusWidget();
          // a search the control opened: Enter there with nothing typed
          if (QWidget* m = QApplication::activeModalWidget(); m && m != janelaDoForm) {
            caminho << QStringLiteral("[busca]");
            QTest::keyClick(w && m->isAncestorOf(w) ? w : m, Qt::Key_Return);
            QTest::qWait(30);
            continue;
          }
          // the form's buttons are where the walk by fields ends (a picker's box is none)
          if (!w || (qobject_cast<QAbstractButton*>(w) && !AppKeyboardNavigation::holdsChoice(w) &&
                     !w->property(AppKeyboardNavigation::kAbreSeletorProperty).toBool()))
            break;
          caminho << nome(w);
          if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->isReadOnly()) QTest::keyClicks(e, QStringLiteral("7"));
          QTest::keyClick(w, Qt::Key_Return);
          QTest::qWait(30);
        }
        const std::string visto = caminho.join(QStringLiteral(" > ")).toStdString();
        EXPECT_EQ(f.controle.valor(), antes) << visto;
        // a box that always shows its value (a time, a period) is a stop whose Enter goes on: its
        // picker opens only by the keys that ask for it
        if (tipo == QStringLiteral("horário") || tipo == QStringLiteral("período"))
          EXPECT_FALSE(caminho.contains(QStringLiteral("[busca]"))) << visto;
        EXPECT_EQ(*f.modoDoTopo, QStringLiteral("parcial")) << visto;
        EXPECT_EQ(f.antes->text(), QStringLiteral("7")) << visto;
        if (f.depois) {
          EXPECT_TRUE(caminho.contains(QStringLiteral("depois"))) << visto;
          EXPECT_EQ(f.depois->text(), QStringLiteral("7")) << visto;
        }
        // a picker's box last in a dialog is left for the dialog's button, which Enter then presses
        const bool seletorPorUltimo =
            (tipo.startsWith(QStringLiteral("cidade")) || tipo.startsWith(QStringLiteral("catálogo")) ||
             tipo == QStringLiteral("horário") || tipo == QStringLiteral("período")) &&
            !noMeio;
        if (emDialogo && seletorPorUltimo && f.salvos == 0) {
          EXPECT_EQ(QApplication::focusWidget(), f.salvar) << visto;
        } else if (emDialogo) {
          EXPECT_EQ(f.salvos, 1) << "confirmed once, from the last field: " << visto;
        } else {
          EXPECT_EQ(f.salvos, 0) << visto;
          // past the last field, the form's save (a button beside the field is a click away)
          EXPECT_EQ(QApplication::focusWidget(), f.salvar)
              << nome(QApplication::focusWidget()).toStdString() << ": " << visto;
        }
        // no search left open over the form
        EXPECT_EQ(QApplication::activeModalWidget(), emDialogo ? f.dialogo.data() : nullptr) << visto;
      }
}

// A control the keys reached by Tab, or a click, is the user's to change there: Enter and Space
// flip a toggle, choose an option (a chosen one keeps its value) and act as the click on whatever a
// click acts on, in a page and in a dialog; nothing else of the form moves.
TEST(EnterPassaEscolhas, AControlReachedByTabOrAClickAnswersEnterAndSpaceByItsKind) {
  const AppliedTheme tema;
  for (const bool emDialogo : {false, true})
    for (const bool peloClique : {false, true})
      for (const QString& tipo : kTipos) {
        Formulario f(tipo, true, emDialogo);
        if (!f.controle.alvo || (!peloClique && !f.controle.peloTab)) continue;
        SCOPED_TRACE(tipo.toStdString() + (emDialogo ? ", num diálogo" : ", numa página") +
                     (peloClique ? ", por clique" : ", pelo Tab"));
        QWidget* w = f.antes;
        QStringList vistos;
        int aperto = 0;
        if (peloClique) {
          // a box laid over the whole row takes its click on its mark and its text, at the left
          QWidget* a = f.controle.alvo;
          const QPoint ponto = qobject_cast<QCheckBox*>(a) ? QPoint(8, a->height() / 2) : a->rect().center();
          QTest::mouseClick(a, Qt::LeftButton, {}, ponto);
          w = f.controle.alvo;
          EXPECT_TRUE(QTest::qWaitFor([&] { return f.controle.valor() == f.controle.apertos.at(0); }, 500))
              << "clique: " << f.controle.valor().toStdString();
          aperto = 1;
          // a click may leave the focus where it was (a tool button): the keys are given to it
          if (!w->hasFocus()) w->setFocus(Qt::MouseFocusReason);
        } else {
          for (int i = 0; i < 6 && w != f.controle.alvo; ++i) {
            QTest::keyClick(w, Qt::Key_Tab);
            w = QApplication::focusWidget();
            vistos << nome(w);
          }
          ASSERT_EQ(w, f.controle.alvo) << vistos.join(QStringLiteral(" > ")).toStdString();
        }
        // past the press guard of the kit's buttons: each key is a press of its own
        const int guarda = w->inherits("AppButton") ? AppButton::kGuardMs + 50 : 0;
        QTest::qWait(guarda);
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.controle.valor() == f.controle.apertos.at(aperto); }, 500))
            << "Enter: " << f.controle.valor().toStdString();
        QTest::qWait(guarda);
        QTest::keyClick(w, Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.controle.valor() == f.controle.apertos.at(aperto + 1); }, 500))
            << "Espaço: " << f.controle.valor().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), w) << nome(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(f.salvos, 0);
        EXPECT_EQ(*f.modoDoTopo, QStringLiteral("parcial"));
      }
}

// The city's table opened by a key on an empty box, with nothing typed and no row moved to:
// Enter chooses nothing, and the keys go on past the box; a name typed, or a row the arrows
// reached, is what Enter takes.
TEST(EnterPassaEscolhas, TheCitysTableChoosesOnlyWhatWasTypedOrMovedTo) {
  const AppliedTheme tema;
  const struct {
    const char* caso;
    std::function<void(QWidget*)> abrir;  // on the box
    std::function<void(QWidget*)> naBusca;
    const char* escolhida;
  } casos[] = {
      {"Espaço, Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }, [](QWidget*) {}, "(nenhuma)"},
      {"F4, Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F4); }, [](QWidget*) {}, "(nenhuma)"},
      {"Seta, Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }, [](QWidget*) {}, "(nenhuma)"},
      {"Seta, seta, Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); },
       [](QWidget* b) { QTest::keyClick(b, Qt::Key_Down); }, "Abadia de Goiás"},
      {"digitado", [](QWidget* w) { QTest::keyClicks(w, QStringLiteral("rio")); }, [](QWidget*) {}, "Rio Claro"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Formulario f(QStringLiteral("cidade vazia"), true, false);
    auto* cidade = f.form->findChild<CidadeSelectField*>();
    ASSERT_NE(cidade, nullptr);
    cidade->setFocus(Qt::TabFocusReason);
    c.abrir(cidade);
    BuscaCidadeDialog* busca = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (busca = f.janela.findChild<BuscaCidadeDialog*>()) != nullptr; }, 1000));
    QPointer<BuscaCidadeDialog> aberta = busca;
    QWidget* campoBusca = busca->campoBusca()->input();
    ASSERT_TRUE(QTest::qWaitFor([&] { return campoBusca->hasFocus(); }, 1000));
    c.naBusca(campoBusca);
    QTest::keyClick(campoBusca, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !aberta || !aberta->isVisible(); }, 1000));
    EXPECT_EQ(f.controle.valor(), QString::fromUtf8(c.escolhida));
    // chosen or not, the keys go on to the next field
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.depois; }, 1000))
        << nome(QApplication::focusWidget()).toStdString();
  }
}

// The catalogue opened by a key on an empty box, with nothing typed and no row moved to: Enter
// chooses nothing, and the keys go on past the box; a search typed, or a row the arrows reached,
// is what Enter takes.
TEST(EnterPassaEscolhas, TheCataloguesEnterChoosesOnlyWhatWasTypedOrMovedTo) {
  const AppliedTheme tema;
  const struct {
    const char* caso;
    std::function<void(QWidget*)> abrir;  // on the box
    std::function<void(QWidget*)> naBusca;
    const char* escolhido;
  } casos[] = {
      {"Espaço, Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }, [](QWidget*) {}, "(nenhum)/"},
      {"F4, Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F4); }, [](QWidget*) {}, "(nenhum)/"},
      {"Seta, Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }, [](QWidget*) {}, "(nenhum)/"},
      {"Seta, seta, Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); },
       [](QWidget* b) { QTest::keyClick(b, Qt::Key_Down); }, "2200.00.1/"},
      {"digitado", [](QWidget* w) { QTest::keyClick(w, Qt::Key_R, Qt::NoModifier); },
       [](QWidget* b) { QTest::keyClicks(b, QStringLiteral("efri")); }, "2200.00.2/"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Formulario f(QStringLiteral("catálogo vazio"), true, false);
    auto* campo = f.form->findChild<AppLookupField*>();
    ASSERT_NE(campo, nullptr);
    campo->box()->setFocus(Qt::TabFocusReason);
    c.abrir(campo->box());
    AppLookupModal* modal = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (modal = f.janela.findChild<AppLookupModal*>()) != nullptr; }, 1000));
    QPointer<AppLookupModal> aberto = modal;
    ASSERT_TRUE(QTest::qWaitFor([&] { return modal->searchInput()->hasFocus() && !modal->itens().isEmpty(); }, 1000));
    c.naBusca(modal->searchInput());
    // the search typed has its list before Enter takes from it
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !modal->carregando() && modal->itens().size() == (modal->searchInput()->text().isEmpty() ? 3 : 1);
        },
        2000));
    QTest::keyClick(modal->searchInput(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !aberto || !aberto->isVisible(); }, 1000));
    EXPECT_EQ(f.controle.valor(), QString::fromUtf8(c.escolhido));
    // chosen or not, the keys go on to the next field
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.depois; }, 1000))
        << nome(QApplication::focusWidget()).toStdString();
  }
}

// The time and the period boxes reached by keys open their picker by Space, Down and F4 (a digit
// on the time is its hour's first); the picker confirmed as it opened changes nothing, what was
// changed in it is taken, and the keys go on past the box.
TEST(EnterPassaEscolhas, TheTimeAndPeriodBoxesOpenByTheirKeysAndTakeOnlyWhatWasChanged) {
  const AppliedTheme tema;
  const struct {
    const char* tipo;
    std::function<void(QWidget*)> abrir;
    std::function<void(QWidget*)> noSeletor;  // on the picker's first field
    const char* depois;                       // empty: as it was
  } casos[] = {
      {"horário", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }, [](QWidget*) {}, ""},
      {"horário", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }, [](QWidget*) {}, ""},
      {"horário", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F4); }, [](QWidget*) {}, ""},
      {"horário", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F4); },
       [](QWidget* h) { QTest::keyClick(h, Qt::Key_Up); }, "09:30/09:30"},
      {"horário", [](QWidget* w) { QTest::keyClicks(w, QStringLiteral("7")); }, [](QWidget*) {}, "07:30/07:30"},
      {"período", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }, [](QWidget*) {}, ""},
      {"período", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }, [](QWidget*) {}, ""},
      {"período", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F4); },
       [](QWidget* e) {
         if (auto* l = qobject_cast<QLineEdit*>(e)) l->selectAll();
         QTest::keyClicks(e, QStringLiteral("05032026"));
       },
       "05/03/2026 a 31/03/2026"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + ", " + std::to_string(&c - casos));
    Formulario f(QString::fromUtf8(c.tipo), true, false);
    const QString antes = f.controle.valor();
    f.controle.raiz->setFocus(Qt::TabFocusReason);
    c.abrir(f.controle.raiz);
    QWidget* seletor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          seletor = QApplication::activeModalWidget();
          return seletor && seletor != &f.janela && seletor->isAncestorOf(QApplication::focusWidget());
        },
        1000));
    QPointer<QWidget> aberto = seletor;
    c.noSeletor(QApplication::focusWidget());
    for (int i = 0; i < 4 && aberto && aberto->isVisible(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QTest::qWait(30);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !aberto || !aberto->isVisible(); }, 1000));
    EXPECT_EQ(f.controle.valor(), *c.depois ? QString::fromUtf8(c.depois) : antes);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.depois; }, 1000))
        << nome(QApplication::focusWidget()).toStdString();
  }
}

// The chosen one of exclusive radios has nothing Enter could flip: the key is the window's, whose
// default button answers, and the choice stays; an unchosen one is still chosen by Enter.
TEST(EnterPassaEscolhas, EnterOnTheChosenExclusiveRadioPressesTheDefaultButton) {
  for (const bool escolhido : {true, false}) {
    SCOPED_TRACE(escolhido ? "o escolhido" : "outro");
    QDialog d;
    auto* v = new QVBoxLayout(&d);
    auto* grupo = new QButtonGroup(&d);
    auto* a = new QRadioButton(QStringLiteral("a"));
    auto* b = new QRadioButton(QStringLiteral("b"));
    b->setAutoExclusive(false);
    grupo->setExclusive(escolhido);
    for (QRadioButton* r : {a, b}) {
      grupo->addButton(r);
      v->addWidget(r);
    }
    a->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    v->addWidget(ok);
    int apertos = 0;
    QObject::connect(ok, &QPushButton::clicked, &d, [&apertos] { ++apertos; });
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QRadioButton* alvo = escolhido ? a : b;
    alvo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(alvo, Qt::Key_Return);
    if (escolhido) {
      EXPECT_EQ(apertos, 1);
      EXPECT_TRUE(a->isChecked());
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return b->isChecked(); }, 500));
      EXPECT_EQ(apertos, 0);
    }
  }
}

// A panel shown as a popup (the notifications' list) is walked by Tab like any window: each row and
// button the keys reach is drawn with the theme's ring and acts on Enter and Space as on a click.
TEST(EnterPassaEscolhas, APopupsRowsAndButtonsAreRungAndActOnTheKeys) {
  const AppliedTheme tema;
  QWidget janela;
  janela.resize(600, 400);
  janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
  auto* painel = new QFrame(&janela, Qt::Popup);
  auto* v = new QVBoxLayout(painel);
  QStringList feitos;
  QList<QWidget*> controles;
  for (const QString& n : {QStringLiteral("linha 1"), QStringLiteral("linha 2")}) {
    auto* linha = new AppClickableFrame([&feitos, n] { feitos << n; }, painel);
    linha->setObjectName(n);
    linha->setMinimumSize(200, 40);
    v->addWidget(linha);
    controles << linha;
  }
  auto* todas = new QPushButton(QStringLiteral("Ver todas"), painel);
  todas->setObjectName(QStringLiteral("ver todas"));
  QObject::connect(todas, &QPushButton::clicked, todas, [&feitos] { feitos << QStringLiteral("ver todas"); });
  v->addWidget(todas);
  controles << todas;
  painel->move(janela.mapToGlobal(QPoint(20, 20)));
  painel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(painel));
  controles.first()->setFocus(Qt::TabFocusReason);
  for (QWidget* c : controles) {
    SCOPED_TRACE(c->objectName().toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c; }, 500))
        << nome(QApplication::focusWidget()).toStdString();
    QTest::qWait(10);
    auto* anel = c->findChild<QWidget*>(QStringLiteral("appAnelDeFoco"), Qt::FindDirectChildrenOnly);
    EXPECT_TRUE(anel && anel->isVisible());
    feitos.clear();
    QTest::keyClick(c, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return feitos.size() == 1; }, 500)) << feitos.join(',').toStdString();
    QTest::keyClick(c, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return feitos.size() == 2; }, 500)) << feitos.join(',').toStdString();
    EXPECT_EQ(feitos, QStringList(2, c->objectName()));
    QTest::keyClick(c, Qt::Key_Tab);
  }
  delete painel;
}

// Every control of the table is of a kind the kit decided its keys for; a focusable frame of a
// screen's own, which no rule names, is of none.
TEST(EnterPassaEscolhas, EveryControlOfTheTableIsOfADecidedKind) {
  using AppKeyboardNavigation::TipoDeControle;
  for (const QString& tipo : kTipos) {
    Formulario f(tipo, true, false);
    for (QWidget* w : f.form->findChildren<QWidget*>())
      if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible())
        EXPECT_NE(AppKeyboardNavigation::tipoDoControle(w), TipoDeControle::nenhum)
            << tipo.toStdString() << ": " << w->metaObject()->className();
  }
  QFrame proprio;
  proprio.setFocusPolicy(Qt::StrongFocus);
  EXPECT_EQ(AppKeyboardNavigation::tipoDoControle(&proprio), TipoDeControle::nenhum);
  AppClickableFrame cartao([] {});
  EXPECT_EQ(AppKeyboardNavigation::tipoDoControle(&cartao), TipoDeControle::acao);
  cartao.setEscolha(true);
  EXPECT_EQ(AppKeyboardNavigation::tipoDoControle(&cartao), TipoDeControle::escolha);
}

// A slider reached by Tab is the user's to set by its arrows; Enter there goes on with the value
// kept, in a page and in a dialog, never confirming the dialog from it.
TEST(EnterPassaEscolhas, ASliderTakesItsArrowsAndItsEnterMovesOn) {
  const AppliedTheme tema;
  for (const bool emDialogo : {false, true}) {
    SCOPED_TRACE(emDialogo ? "num diálogo" : "numa página");
    Formulario f(QStringLiteral("controle deslizante"), true, emDialogo);
    auto* deslizante = f.form->findChild<QSlider*>();
    ASSERT_NE(deslizante, nullptr);
    QTest::keyClick(f.antes, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), deslizante) << nome(QApplication::focusWidget()).toStdString();
    QTest::keyClick(deslizante, Qt::Key_Right);
    EXPECT_EQ(deslizante->value(), 6);
    QTest::keyClick(deslizante, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.depois; }, 500))
        << nome(QApplication::focusWidget()).toStdString();
    EXPECT_EQ(deslizante->value(), 6);
    EXPECT_EQ(f.salvos, 0);
  }
}

// A form opened over its list lays "Excluir" and "Cancelar" before its save, as register screens
// do: the last field's Enter goes to the save past them, and the next Enter saves once.
TEST(EnterPassaEscolhas, AFormOverItsListGoesFromItsLastFieldToItsSave) {
  const AppliedTheme tema;
  QWidget tela;
  tela.resize(800, 500);
  QStackedWidget* pilha = AppListFormStack::fill(&tela);
  auto* lista = new QWidget;
  (new QVBoxLayout(lista))->addWidget(new QLineEdit(lista));
  pilha->addWidget(lista);
  tela.show();
  tela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
  int salvos = 0;
  int outros = 0;
  auto* form = new QWidget;
  auto* v = new QVBoxLayout(form);
  auto* campo = new QLineEdit(form);
  campo->setObjectName(QStringLiteral("nome"));
  v->addWidget(campo);
  auto* rodape = new QHBoxLayout;
  rodape->addWidget(AppButton::danger(
      QStringLiteral("Excluir"), [&outros] { ++outros; }, form));
  rodape->addWidget(AppButton::secondary(
      QStringLiteral("Cancelar"), [&outros] { ++outros; }, form));
  auto* salvar = AppButton::primary(
      QStringLiteral("Salvar"), [&salvos] { ++salvos; }, form);
  rodape->addWidget(salvar);
  v->addLayout(rodape);
  AppListFormStack::open(pilha, form);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == campo; }, 500))
      << nome(QApplication::focusWidget()).toStdString();
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::keyClicks(campo, QStringLiteral("Caixa Loja"));
  QTest::keyClick(campo, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), salvar) << nome(QApplication::focusWidget()).toStdString();
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return salvos == 1; }, 500));
  EXPECT_EQ(outros, 0);
}
