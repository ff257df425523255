#pragma once

#include <QList>

#include "screens/main_layout/module_registry.h"

// A feature folder's rows of the module table: the menu id and the screen it opens. Each folder
// lists its own in its <pasta>_modulos.cpp; the registry gathers them (ModuleRegistry::linhasDasPastas)
// and hands each menu entry the factory of its id. The menu's order, titles, icons, resources and
// sections stay in module_registry.cpp, where users' rights and the sidebar read them.
struct LinhaDeModulo {
  const char* id;
  ModuleScreenFactory fabrica;
};

// The screen with its default dependencies, as most entries open it.
template <typename Tela>
ModuleScreenFactory fabricaPadrao() {
  return [](QWidget* context, const std::function<void()>&) -> QWidget* { return new Tela({}, context); };
}

QList<LinhaDeModulo> modulosAjuda();
QList<LinhaDeModulo> modulosAtualizacao();
QList<LinhaDeModulo> modulosAuditoria();
QList<LinhaDeModulo> modulosCaixa();
QList<LinhaDeModulo> modulosClientes();
QList<LinhaDeModulo> modulosCompras();
QList<LinhaDeModulo> modulosConfiguracaoBancoDados();
QList<LinhaDeModulo> modulosConfiguracoes();
QList<LinhaDeModulo> modulosContabilidade();
QList<LinhaDeModulo> modulosDashboard();
QList<LinhaDeModulo> modulosEntrada();
QList<LinhaDeModulo> modulosEstoque();
QList<LinhaDeModulo> modulosEtiquetas();
QList<LinhaDeModulo> modulosFinanceiro();
QList<LinhaDeModulo> modulosFiscal();
QList<LinhaDeModulo> modulosNfse();
QList<LinhaDeModulo> modulosProdutos();
QList<LinhaDeModulo> modulosPromocoes();
QList<LinhaDeModulo> modulosRelatorios();
QList<LinhaDeModulo> modulosRestaurante();
QList<LinhaDeModulo> modulosServicos();
QList<LinhaDeModulo> modulosTransporte();
QList<LinhaDeModulo> modulosUsuarios();
QList<LinhaDeModulo> modulosVendas();
