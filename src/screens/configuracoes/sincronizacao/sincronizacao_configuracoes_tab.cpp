#include "screens/configuracoes/sincronizacao/sincronizacao_configuracoes_tab.h"

SincronizacaoConfiguracoesTab::SincronizacaoConfiguracoesTab(Dependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {}

SincronizacaoConfiguracoesTab::~SincronizacaoConfiguracoesTab() = default;
