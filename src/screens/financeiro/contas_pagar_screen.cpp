/*
 * Shows the supplier titles desk by filling in the hooks of a shared list screen: the base draws
 * the table and asks this class which rows pass a filter, what their cells say and whether an
 * action is refused. The constructor must end with construir, which takes the texts and the extra
 * button. A refusal hook returns true after it has already told the user why. Forms and the
 * recurring expenses dialog get the same deps_ as the screen.
 */
#include "screens/financeiro/contas_pagar_screen.h"

#include "screens/financeiro/conta_pagar_form_page.h"
#include "screens/financeiro/despesas_recorrentes_modal.h"
#include "widgets/button/app_button.h"

namespace {

// An empty origin counts as a missing one, so the notices built from it show the fallback instead
// of empty parentheses.
QString cpsTipo(const ContaPagarModel& c, const char* padrao) {
  return c.origemTipo && !c.origemTipo->isEmpty() ? *c.origemTipo : QString::fromUtf8(padrao);
}

}  // namespace

ContasPagarScreen::ContasPagarScreen(TitulosTelaDeps deps, QWidget* parent)
    : TitulosListaTela(std::move(deps), parent) {
  // The button's callback holds a guarded pointer, so a click that arrives after the screen is
  // gone does nothing.
  QPointer<ContasPagarScreen> self(this);
  auto* recorrentes = AppButton::secondary(QStringLiteral("Despesas Recorrentes"), [self] {
    if (self) self->abrirDespesasRecorrentes();
  });
  recorrentes->setIconName(QStringLiteral("autorenew"));
  recorrentes->setObjectName(QStringLiteral("botaoDespesasRecorrentes"));
  TitulosListaTextos t = TitulosListaTextos::daMesa(true);
  t.acoesExtras = {recorrentes};
  construir(std::move(t));
}

ContasPagarScreen::~ContasPagarScreen() = default;

ContaPagarFormPage* ContasPagarScreen::formulario() const {
  return qobject_cast<ContaPagarFormPage*>(formularioAberto());
}

// Overdue titles still pass PENDENTE, as that test asks just for neither paid nor cancelled.
// A_VENCER takes 0 to 5 days: a title due today or in five days passes, one due in six does not.
// An unknown key lets the row through.
bool ContasPagarScreen::passaStatus(const ContaPagarModel& c, const QString& s, const QDate&) const {
  const bool aberto = !c.isCancelado() && !c.isPago();
  if (s == QLatin1String("PENDENTE")) return aberto;
  if (s == QLatin1String("A_VENCER")) return aberto && c.diasAteVencimento() >= 0 && c.diasAteVencimento() <= 5;
  if (s == QLatin1String("EM_ATRASO")) return c.isVencido();
  if (s == QLatin1String("PAGO")) return c.isPago();
  if (s == QLatin1String("PARCIAL")) return c.isParcial();
  return true;
}

QString ContasPagarScreen::documentoDaLinha(const ContaPagarModel& c) const {
  const QString numero = c.documentoNumero.value_or(QString()).trimmed();
  QString doc = numero.isEmpty() ? QStringLiteral("Sem documento") : numero;
  if (TitulosTela::derivadoDeEntrada(c)) doc += QStringLiteral("\nEntrada / NF-e");
  return doc;
}

QString ContasPagarScreen::contraparteNaLinha(const ContaPagarModel& c) const {
  return c.fornecedorNome.value_or(QStringLiteral("—"));
}

QString ContasPagarScreen::origemNaAcao(const ContaPagarModel& c) const { return cpsTipo(c, "Entrada"); }

void ContasPagarScreen::origemBloqueada(const ContaPagarModel& c, bool aoEditar) {
  TitulosTela::avisoOrigemProtegida(
      this, (aoEditar ? QStringLiteral("Esta conta foi originada externamente (%1) e não pode ser editada no Contas a "
                                       "Pagar.")
                      : QStringLiteral("Esta conta foi originada externamente (%1) e não pode ser alterada no Contas "
                                       "a Pagar."))
                .arg(cpsTipo(c, "Entrada/Compra")));
}

bool ContasPagarScreen::podeCancelar(const ContaPagarModel& c) const { return !TitulosTela::derivadoDeEntrada(c); }

// Editing is refused for an external origin, while cancelling is refused by the goods entry test;
// the two conditions are separate and must be changed separately.
bool ContasPagarScreen::recusaEdicao(const ContaPagarModel& c) {
  if (!c.isOrigemExterna()) return false;
  TitulosTela::avisoOrigemProtegida(
      this, QStringLiteral("Esta conta foi originada externamente (%1) e não pode ser alterada manualmente no Contas "
                           "a Pagar. Alterações devem ser feitas no módulo de origem.")
                .arg(cpsTipo(c, "Entrada/Compra")));
  return true;
}

bool ContasPagarScreen::recusaCancelamento(const ContaPagarModel& c) {
  if (!TitulosTela::derivadoDeEntrada(c)) return false;
  TitulosTela::avisoOrigemProtegida(this, QStringLiteral("Esta despesa foi originada na Entrada de Mercadoria. O "
                                                         "cancelamento deve ser realizado no módulo de Entradas."));
  return true;
}

QWidget* ContasPagarScreen::novoFormulario(const std::optional<ContaPagarModel>& conta, std::function<void()> fechar) {
  return new ContaPagarFormPage(conta, deps_, std::move(fechar));
}

void ContasPagarScreen::abrirDespesasRecorrentes() { DespesasRecorrentesModal::show(this, deps_); }
