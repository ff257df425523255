#pragma once

// Wires the counter's actions, dialogs and NFC-e actions into the counter screen.
class AppStateRegistry;
class CaixaProvider;
class CategoriaProvider;
class ClienteProvider;
class ConfiguracaoProvider;
class PDVScreen;
class PdvAcoes;
class ProdutoProvider;
class UsuarioProvider;

class FormaPagamentoProvider;

struct PdvBalcaoHolders {
  AppStateRegistry* registro = nullptr;  // for the supervisor dialogs of the frame
  CaixaProvider* caixa = nullptr;
  UsuarioProvider* usuarios = nullptr;
  ConfiguracaoProvider* configuracao = nullptr;
  ClienteProvider* clientes = nullptr;
  ProdutoProvider* produtos = nullptr;
  CategoriaProvider* categorias = nullptr;
  FormaPagamentoProvider* formas = nullptr;  // the checkout's methods
  static PdvBalcaoHolders doRegistro(AppStateRegistry* registro);
};

PdvAcoes* instalarAcoesDoBalcao(PDVScreen* tela, const PdvBalcaoHolders& holders);
