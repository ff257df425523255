/*
 * Registers the sales module entries, each pairing a route key with a factory that builds its
 * widget under the given parent.
 */
#include <QPointer>
#include <QString>

#include "screens/main_layout/main_layout.h"
#include "screens/main_layout/modulos_das_pastas.h"
#include "screens/vendas/devolucoes_screen.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "screens/vendas/vendas_suspensas_screen.h"

QList<LinhaDeModulo> modulosVendas() {
  return {
      // the PDV entry never shows its screen: navigation opens the point of sale instead
      {"vendas_pdv", [](QWidget* context, const std::function<void()>&) -> QWidget* { return new QWidget(context); }},
      {"vendas_historico", fabricaPadrao<VendasHistoricoScreen>()},
      {"vendas_suspensas",
       [](QWidget* context, const std::function<void()>&) -> QWidget* {
         VendasSuspensasScreen::Deps d;
         QPointer<QWidget> ctx(context);
         // The walk up the parents happens at call time through a QPointer, so a destroyed context
         // makes the callback do nothing, and the first MainLayout found does the navigation.
         d.onVoltarPdv = [ctx] {
           for (QWidget* w = ctx; w; w = w->parentWidget())
             if (auto* layout = qobject_cast<MainLayout*>(w)) {
               layout->navegarPara(QStringLiteral("vendas_pdv"));
               return;
             }
         };
         return new VendasSuspensasScreen(d, context);
       }},
      {"vendas_devolucoes", fabricaPadrao<DevolucoesScreen>()}};
}
