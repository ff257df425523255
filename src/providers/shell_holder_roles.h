#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

// What the application object and the main layout call on the app-wide holders. Each
// holder implements the roles that apply to it when its feature lands; a holder that is
// not registered yet is simply skipped by the shell (and logged).

// The seven holders that follow the current store (cash register, products, warehouses,
// stock adjustments, POS cart, sales history, stock). They decide themselves whether the
// id changed and what to reload.
class SeguidorDeLoja {
 public:
  virtual ~SeguidorDeLoja() = default;
  virtual void atualizarFilial(const std::optional<QString>& filialId) = 0;
};

// The stores holder (FilialProvider): the source of the current store.
class FonteDeLoja {
 public:
  virtual ~FonteDeLoja() = default;
  virtual std::optional<QString> filialAtualId() const = 0;
  struct Carga {
    std::optional<QString> empresaId;
    std::optional<QString> filialDoTerminalId;
  };
  // With the current user of the users holder.
  virtual void carregarLojas(const Carga& carga, std::function<void()> done) = 0;
};

// The users holder (UsuarioProvider).
struct UsuarioAtualResumo {
  QString id;
  QString nome;
  std::optional<QString> empresaId;
  bool somentePdv = false;
};
class SessaoDeUsuario {
 public:
  virtual ~SessaoDeUsuario() = default;
  virtual std::optional<UsuarioAtualResumo> usuarioAtual() const = 0;
  virtual void carregarUsuarios() = 0;
  virtual void logout() = 0;
};

// Loads started after login, each not awaited.
class CarregaCaixaAberto {  // CaixaProvider
 public:
  virtual ~CarregaCaixaAberto() = default;
  virtual void carregarCaixaAberto() = 0;
};
class CarregaConfiguracoes {  // ConfiguracaoProvider
 public:
  virtual ~CarregaConfiguracoes() = default;
  virtual void carregarConfiguracoes() = 0;
};
class GaranteFormasPagamento {  // FormaPagamentoProvider
 public:
  virtual ~GaranteFormasPagamento() = default;
  virtual void garantirCarregadas() = 0;
};
// Reloads of holders whose features land later; until then the registry has none of them.
class CarregaFornecedores {  // FornecedorProvider
 public:
  virtual ~CarregaFornecedores() = default;
  virtual void carregarFornecedores() = 0;
};
class CarregaFinanceiro {  // FinanceiroProvider
 public:
  virtual ~CarregaFinanceiro() = default;
  virtual void carregarTudo() = 0;
};
class CarregaLivroCaixa {  // LivroCaixaProvider
 public:
  virtual ~CarregaLivroCaixa() = default;
  virtual void carregarLancamentos() = 0;
};
class SincronizacaoCompleta {  // SyncService
 public:
  virtual ~SincronizacaoCompleta() = default;
  virtual void sincronizarCompleto() = 0;
};

// The POS cart holder (PDVProvider).
class CarrinhoPdv {
 public:
  virtual ~CarrinhoPdv() = default;
  virtual bool carrinhoVazio() const = 0;
  virtual bool finalizandoVenda() const = 0;
  virtual QString caixaAtualId() const = 0;
  virtual void suspenderVendaAtual(const QString& caixaId, const QString& identificador,
                                   std::function<void(bool ok)> done) = 0;
};

// The appearance getters of the settings holder (ConfiguracaoProvider) that the theme uses.
class AparenciaConfigurada {
 public:
  virtual ~AparenciaConfigurada() = default;
  virtual QColor corPrimaria() const = 0;
  virtual QColor corSecundaria() const = 0;
  virtual QColor corFundo() const = 0;
  virtual QColor corCard() const = 0;
  virtual QColor corErro() const = 0;
  virtual QString fonteFamilia() const = 0;
  virtual int borderValue() const = 0;
  virtual double fatorEscalaFonte() const = 0;
};
