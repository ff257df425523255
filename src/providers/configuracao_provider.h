#pragma once

#include <QColor>
#include <QVariantMap>

#include <memory>

#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/configuracao_repository.h"

// The company-wide settings in memory, with typed getters and defaults. Getters read only
// the in-memory map (and the current terminal for printing); loads and saves notify.
class ConfiguracaoProvider : public AppStateHolder, public CarregaConfiguracoes {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConfiguracaoProvider)

 public:
  explicit ConfiguracaoProvider(std::shared_ptr<ConfiguracaoRepository> repository = {}, QObject* parent = nullptr);

  void carregarConfiguracoes() override;
  void salvarConfiguracao(const QString& chave, const QString& valor);
  void salvarTodas(const QVariantMap& valores);
  QString obter(const QString& chave, const QString& fallback = {}) const;
  void limparERedefinirParaNovaEmpresa(const QVariantMap& iniciais);
  QVariantMap consultarReceitaWS(const QString& cnpj) const;
  const QVariantMap& todas() const { return map_; }

  // company identity
  QString razaoSocial() const;
  QString nomeFantasia() const;
  QString nomeEstabelecimento() const;
  QString cnpjCpf() const { return text("cnpj_cpf"); }
  QString inscricaoEstadual() const { return text("inscricao_estadual"); }
  QString inscricaoMunicipal() const { return text("inscricao_municipal"); }
  QString regimeTributario() const { return text("regime_tributario", QStringLiteral("Simples Nacional")); }
  QString logradouro() const { return text("logradouro"); }
  QString numero() const { return text("numero"); }
  QString complemento() const { return text("complemento"); }
  QString bairro() const { return text("bairro"); }
  QString cidade() const { return text("cidade"); }
  QString uf() const { return text("uf"); }
  QString cep() const { return text("cep"); }
  QString telefone() const { return text("telefone"); }
  QString email() const { return text("email"); }
  QString endereco() const;
  QString logoPath() const;
  QString tipoEstabelecimento() const { return text("tipo_estabelecimento", QStringLiteral("RESTAURANTE")); }
  QString mensagemComprovante() const {
    return text("mensagem_comprovante", QStringLiteral("Obrigado pela preferência!"));
  }
  bool isRestauranteModo() const { return tipoEstabelecimento() == QStringLiteral("RESTAURANTE"); }
  bool isEmpresaTeste() const;
  bool temEmpresaConfigurada() const;

  // printing, the current terminal first
  QString impressoraNome() const;
  QString tamanhoPapel() const;
  bool cortarPapel() const;
  bool imprimirAutomatico() const;
  int viasImpressao() const;

  // point of sale
  bool pdvPermitirAlterarQuantidade() const { return strict("pdv_permitir_alterar_quantidade", true); }
  bool pdvSolicitarCpfPrimeiroItem() const { return strict("pdv_solicitar_cpf_primeiro_item", false); }
  bool pdvSomSucessoLeitura() const { return strict("pdv_som_sucesso_leitura", true); }
  QString pdvTipoSomSucesso() const { return text("pdv_tipo_som_sucesso", QStringLiteral("sucesso_beep_padrao")); }
  bool pdvSomAlertaNaoEncontrado() const { return strict("pdv_som_alerta_nao_encontrado", true); }
  QString pdvTipoSomNaoEncontrado() const {
    return text("pdv_tipo_som_nao_encontrado", QStringLiteral("erro_beep_duplo"));
  }
  bool pdvAvisoRapidoNaoEncontrado() const { return strict("pdv_aviso_rapido_nao_encontrado", true); }
  bool pdvAbrirGavetaDinheiro() const { return strict("pdv_abrir_gaveta_dinheiro", true); }
  bool pdvSugerirAtacado() const { return strict("pdv_sugerir_atacado", true); }
  bool pdvExigirConferenciaCega() const { return strict("pdv_exigir_conferencia_cega", false); }
  bool pdvExibirResumoFechamento() const { return strict("pdv_exibir_resumo_fechamento", true); }
  bool pdvImprimirResumoFechamento() const { return strict("pdv_imprimir_resumo_fechamento", true); }

  // operations, fiscal, billing
  bool permitirEstoqueNegativo() const { return lenient("permitir_estoque_negativo", true, false); }
  bool permitirEditarValoresNfe() const { return lenient("nfe_permitir_editar_valores", false, false); }
  bool permitirPagamentoManual() const { return lenient("permitir_pagamento_manual", true, true); }
  bool dfeManifestoSyncAtivo() const { return lenient("dfe_manifesto_sync_ativo", false, false); }
  int dfeManifestoSyncIntervalo() const;
  bool cobrancaAutoGerarAoCadastrar() const { return lenient("cobranca_auto_gerar_ao_cadastrar", false, false); }
  int cobrancaDiasVencimentoPadrao() const;
  QString cobrancaModalidadePadrao() const { return text("cobranca_modalidade_padrao", QStringLiteral("BOLETO")); }

  // e-mail
  QString emailSmtpHost() const { return text("email_smtp_host"); }
  int emailSmtpPorta() const { return integer("email_smtp_porta", 587); }
  QString emailSmtpUsuario() const { return text("email_smtp_usuario"); }
  QString emailSmtpSenha() const { return text("email_smtp_senha"); }
  bool emailSmtpSsl() const { return strict("email_smtp_ssl", true); }
  QString emailRemetente() const;
  QString emailNomeExibicao() const;
  QString emailCopiaOculta() const { return text("email_copia_oculta"); }
  bool temSmtpConfigurado() const;

  // The primary colour pushed to the kit on every load: `cor_tema` when it reads as a
  // colour, else #2563EB (the appearance settings refine this).
  QColor corPrimaria() const;

  static bool ehTenantOuInvalido(const QString& nome);
  static QString digitos(const QString& texto);

 private:
  QString text(const char* key, const QString& def = {}) const;
  bool strict(const char* key, bool def) const;
  bool lenient(const char* key, bool def, bool emptyValue) const;
  int integer(const char* key, int def) const;

  std::shared_ptr<ConfiguracaoRepository> repository_;
  QVariantMap map_;
};
