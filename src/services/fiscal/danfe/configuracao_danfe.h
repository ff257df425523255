#pragma once

#include <QString>

// The settings the DANFEs fall back on when the company row lacks a field, taken from the
// settings store by the caller (services never reach the store's holder). Empty text is
// "not set".
struct ConfiguracaoDanfe {
  QString nomeFantasia;
  QString razaoSocial;
  QString nomeEstabelecimento;
  QString cnpjCpf;
  QString inscricaoEstadual;
  QString endereco;
  QString cidade;
  QString uf;
  QString cep;
  QString telefone;
  QString logoPath;
  QString mensagemComprovante;
  QString usuarioAtual;  // the raw setting "usuario_atual"
};
