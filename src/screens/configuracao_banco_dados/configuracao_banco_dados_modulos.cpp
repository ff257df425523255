#include "screens/configuracao_banco_dados/configuracao_banco_dados_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

// holders and the back action come from the main layout it is shown in
QList<LinhaDeModulo> modulosConfiguracaoBancoDados() {
  return {{"conf_banco_dados", fabricaPadrao<ConfiguracaoBancoDadosScreen>()}};
}
