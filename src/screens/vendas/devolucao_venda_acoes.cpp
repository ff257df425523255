/*
 * Opens the dialogs for returning a sale, looking at its recorded returns and reprinting their
 * receipts. iniciarDevolucao finds the current user through the MainLayout above the page and
 * hands that user and the sale to the return dialog. verEstornos goes to the details or to a
 * chooser, depending on how many returns the sale holds. The chooser's rows take their text from
 * tituloEstorno and detalheEstorno and print through imprimirComprovante. Callbacks hold their
 * widget in a QPointer, because it may be gone by the time they run.
 */
#include "screens/vendas/devolucao_venda_acoes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/widgets/app_overlay_dialog.h"
#include "core/widgets/app_toast.h"
#include "screens/admin_shared_widgets/supervisor_authorization_dialog.h"
#include "screens/main_layout/main_layout.h"
#include "screens/main_layout/module_access.h"
#include "screens/vendas/modal_detalhes_devolucao.h"
#include "screens/vendas/modal_devolucao_venda.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/modal_impressao_exportacao.h"

namespace DevolucaoVendaAcoes {

namespace {

// Climbs from the widget itself through its parents to the nearest MainLayout. The result is null
// when the widget does not sit below one.
AppStateRegistry* dvaRegistro(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p)) return layout->registry();
  return nullptr;
}

// The role shown is the user's cargo; when that is empty, isAdmin decides between "Administrador"
// and "Operador".
UsuarioDevolucao dvaUsuario(const UsuarioDoTerminal& u) {
  QString papel = u.cargo;
  if (papel.isEmpty()) papel = u.isAdmin ? QStringLiteral("Administrador") : QStringLiteral("Operador");
  return UsuarioDevolucao{u.id, u.nome, papel};
}

void dvaAbrirDialogo(QWidget* pagina, const std::optional<UsuarioDevolucao>& usuario, const VendaModel& venda,
                     std::function<void()> concluido) {
  // The page may be destroyed while the dialog is open. `concluido` therefore runs only after an
  // ok result, with the page alive and a callback actually given, since calling an empty
  // std::function throws.
  QPointer<QWidget> guarda(pagina);
  ModalDevolucaoVenda::abrir(pagina, usuario, venda, [guarda, concluido](bool ok) {
    if (ok && guarda && concluido) concluido();
  });
}

// Expects a sale with several returns; verEstornos deals with none and one before coming here.
void dvaAbrirEscolha(QWidget* pagina, const VendaModel& venda) {
  auto* d = new AppOverlayDialog(pagina, 0.55, true);
  d->setObjectName(QStringLiteral("EstornosDaVenda"));
  // Closing destroys the dialog, so the button callbacks below reach it through `guarda` and not
  // through `d`.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setCardMaxWidth(480);
  auto* col = new QVBoxLayout(d->card());
  col->setContentsMargins(20, 18, 20, 16);
  col->setSpacing(10);
  auto* titulo = new QLabel(QStringLiteral("Estornos da Venda #") + venda.numeroVenda);
  titulo->setStyleSheet(QStringLiteral("font-size:16px;font-weight:800;color:#0F172A;"));
  col->addWidget(titulo);
  auto* texto = new QLabel(QStringLiteral("Esta venda possui %1 devoluções registradas. Selecione para visualizar o "
                                          "comprovante detalhado:")
                               .arg(venda.devolucoes.size()));
  texto->setWordWrap(true);
  texto->setStyleSheet(QStringLiteral("color:#475569;"));
  col->addWidget(texto);
  QPointer<AppOverlayDialog> guarda(d);
  // Numbers the badges from 1, in the order the sale holds its returns.
  int n = 0;
  for (const DevolucaoVendaModel& dev : venda.devolucoes) {
    auto* linha = new QHBoxLayout;
    auto* badge = new QLabel(QString::number(++n));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(26, 26);
    badge->setStyleSheet(QStringLiteral("background:#EFF6FF;color:#1D4ED8;border-radius:13px;font-weight:700;"));
    linha->addWidget(badge);
    auto* textos = new QVBoxLayout;
    auto* t = new QLabel(tituloEstorno(dev));
    t->setObjectName(QStringLiteral("estornoTitulo"));
    t->setStyleSheet(QStringLiteral("font-weight:700;color:#0F172A;"));
    textos->addWidget(t);
    auto* s = new QLabel(detalheEstorno(dev));
    s->setStyleSheet(QStringLiteral("color:#64748B;font-size:11px;"));
    textos->addWidget(s);
    linha->addLayout(textos, 1);
    // Each callback captures its own copy of `dev`: the buttons are used after this function has
    // returned, when `venda` may no longer exist.
    linha->addWidget(new AppIconButton(QStringLiteral("print"), QStringLiteral("Reimprimir Comprovante de Devolução"),
                                       [guarda, dev] {
                                         if (guarda) imprimirComprovante(guarda, dev);
                                       }));
    auto* abrir = new AppIconButton(QStringLiteral("chevron_right"), QStringLiteral("Visualizar"), [guarda, dev] {
      if (guarda) ModalDetalhesDevolucao::abrir(guarda, dev);
    });
    abrir->setObjectName(QStringLiteral("estornoAbrir"));
    linha->addWidget(abrir);
    col->addLayout(linha);
  }
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), [guarda] {
    if (guarda) guarda->close();
  });
  fechar->setShortcutLabel(QStringLiteral("ESC"));
  col->addWidget(fechar, 0, Qt::AlignRight);
  d->openOver();
}

}  // namespace

QString tituloEstorno(const DevolucaoVendaModel& d) {
  return (d.isTotal ? QStringLiteral("Estorno Total") : QStringLiteral("Estorno Parcial")) + QStringLiteral(" — ") +
         CurrencyFormatter::formatCentavos(d.valorTotalCentavos);
}

// The time is converted to local time, so 13:30 UTC reads 10:30 on a machine at UTC-3. A missing
// name and an empty one both become "Operador".
QString detalheEstorno(const DevolucaoVendaModel& d) {
  return d.dataHora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) + QStringLiteral(" • ") +
         (d.usuarioNome && !d.usuarioNome->isEmpty() ? *d.usuarioNome : QStringLiteral("Operador"));
}

void iniciarDevolucao(QWidget* pagina, const VendaModel& venda, std::function<void()> concluido) {
  const ModuleAccess acesso(dvaRegistro(pagina));
  // Without a current user the dialog still opens, and receives nullopt in place of a user.
  const std::optional<UsuarioDoTerminal> atual = acesso.usuarioAtual();
  // the return stays the one who asks it; a user who may not return alone (or not this much) is
  // released by a supervisor at the confirmation, for this sale and the amount chosen
  dvaAbrirDialogo(pagina, atual ? std::optional<UsuarioDevolucao>(dvaUsuario(*atual)) : std::nullopt, venda,
                  std::move(concluido));
}

void verEstornos(QWidget* pagina, const VendaModel& venda) {
  // A sale without returns opens nothing, which also keeps first() below from being called on an
  // empty list.
  if (venda.devolucoes.isEmpty()) return;
  if (venda.devolucoes.size() == 1) {
    ModalDetalhesDevolucao::abrir(pagina, venda.devolucoes.first());
    return;
  }
  dvaAbrirEscolha(pagina, venda);
}

void imprimirComprovante(QWidget* contexto, const DevolucaoVendaModel& devolucao, const QString& cliente,
                         const QString& operador) {
  // The header's default arguments are empty strings; they are turned into nullopt so the print
  // dialog is told "not given" and not handed an empty name.
  auto ouNada = [](const QString& t) { return t.isEmpty() ? std::nullopt : std::optional<QString>(t); };
  ModalImpressaoExportacao::abrirParaDevolucao(contexto, devolucao, ouNada(cliente), ouNada(operador));
}

}  // namespace DevolucaoVendaAcoes
