#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The restaurant's settings: the `rest_` keys of `configuracoes`. A switch is on exactly
// when stored as "1"; a missing key takes its default; a count or percent that does not
// parse reads as its default.
struct RestauranteConfigModel {
  bool utilizarMesas = true;
  bool utilizarComandas = true;
  bool utilizarGarcons = false;
  bool utilizarBalcao = true;
  bool utilizarEntrega = true;
  bool utilizarRetirada = true;
  int quantidadeMesas = 20;
  int capacidadePadraoMesa = 4;
  bool utilizarCozinha = true;
  bool utilizarImpressaoPedidos = true;
  bool separarCozinhaBar = false;
  std::optional<QString> impressoraCozinha;
  std::optional<QString> impressoraBar;
  std::optional<QString> impressoraCaixa;
  bool taxaServicoAtiva = true;
  double taxaServicoPercentual = 10.0;
  bool exibirImagensProdutos = true;
  bool permitirComplementos = true;
  std::optional<QString> cardapioDigitalUrl;

  static RestauranteConfigModel fromConfigMap(const QMap<QString, QString>& mapa);

};
