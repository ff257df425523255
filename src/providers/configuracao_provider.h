#pragma once

#include "services/auth/liberacao_do_administrador.h"

#include <QColor>
#include <QVariantMap>

#include <memory>

#include "core/constants/app_colors.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/configuracao_repository.h"
#include "services/printing/configuracao_impressao.h"

// The company-wide settings in memory, with typed getters and defaults. Getters read only
// the in-memory map (and the current terminal for printing); loads and saves notify.
class ConfiguracaoProvider : public AppStateHolder, public CarregaConfiguracoes, public AparenciaConfigurada {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConfiguracaoProvider)

 public:
  explicit ConfiguracaoProvider(std::shared_ptr<ConfiguracaoRepository> repository = {}, QObject* parent = nullptr);

  void carregarConfiguracoes() override;
  void salvarConfiguracao(const QString& chave, const QString& valor);
  // Every pair in one transaction, then memory; the company row follows the settings.
  void salvarTodas(const QVariantMap& valores);
  // The pairs with the stored CNPJ/CPF kept: a company's document is never replaced.
  QVariantMap comCnpjProtegido(const QVariantMap& valores) const;
  // Pairs another writer already committed to the table: memory only, then notifies.
  void aplicarGravadas(const QVariantMap& valores);
  QString obter(const QString& chave, const QString& fallback = {}) const;
  // Over a registered company, only with its administrator's release (see EmpresaConfiguracoesHooks).
  void limparERedefinirParaNovaEmpresa(
      const QVariantMap& iniciais,
      const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador = std::nullopt);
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
  // Paired with the central server (a terminal token and the server's company id).
  bool terminalPareado() const;

  // printing, the current terminal first
  QString impressoraNome() const;
  QString tamanhoPapel() const;
  bool cortarPapel() const;
  bool imprimirAutomatico() const;
  int viasImpressao() const;
  // What the receipts read, as one value a print can take to its worker.
  ConfiguracaoImpressao paraImpressao() const;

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

  // appearance (configuracao_provider_aparencia.cpp)
  QString corTema() const { return text("cor_tema", QStringLiteral("Azul Clássico")); }
  QString corPersonalizadaHex() const { return text("cor_personalizada_hex", QStringLiteral("#2563EB")); }
  QString corSecundariaHex() const { return text("cor_secundaria_hex", QStringLiteral("#64748B")); }
  QString corErroHex() const { return text("cor_erro_hex", QStringLiteral("#EF4444")); }
  QString corCardHex() const { return text("cor_card_hex", QStringLiteral("#FFFFFF")); }
  QString corFundoHex() const { return text("cor_fundo_hex", QStringLiteral("#F8FAFC")); }
  QString corSucessoHex() const { return text("cor_sucesso_hex", QStringLiteral("#16A34A")); }
  // The theme name's colour; pushed to the kit on every load and live change.
  QColor corPrimaria() const override;
  QColor corSecundaria() const override;
  QColor corErro() const override;
  QColor corCard() const override;
  QColor corFundo() const override;
  QColor corSucesso() const;
  QColor corSucessoSuave() const;
  bool usarCorPersonalizadaTotalVenda() const { return strict("usar_cor_personalizada_total_venda", false); }
  QColor corTotalVenda() const;
  QColor onTotalVendaColor() const;
  AppPalette palette() const;
  QColor onPrimaryColor() const;
  QColor corPrimariaEscura() const;
  QColor corFundoAtivo() const;
  QColor corBordaAtiva() const;

  QString fonteFamilia() const override { return text("fonte_familia", QStringLiteral("Segoe UI")); }
  int tamanhoFontePx() const;
  double fatorEscalaFonte() const override;
  QString tamanhoFontePDV() const { return text("tamanho_fonte_pdv", QStringLiteral("Grande")); }
  double escalaFontePDV() const;
  QString pesoFontePDV() const { return text("peso_fonte_pdv", QStringLiteral("Negrito Extra")); }
  int pesoFonteDestaque() const;
  QString densidadeLayout() const { return text("densidade_layout", QStringLiteral("Normal")); }
  QString estiloCampos() const { return text("estilo_campos", QStringLiteral("Padrão")); }
  QString cantosArredondados() const { return text("cantos_arredondados", QStringLiteral("Médio")); }
  int borderValue() const override;
  bool exibirIconesComTexto() const { return strict("exibir_icones_botoes", true); }

  // #RRGGBB or #AARRGGBB (any number of '#', trimmed); anything else gives the fallback.
  static QColor parseHexColor(const QString& hex, const QColor& fallback = QColor(0x47, 0x6E, 0x57));
  // The primary colour of a theme name (exact match), `personalizada` for the custom ones.
  static QColor corDoTema(const QString& tema, const QColor& personalizada);

  struct Aparencia {
    QString cantosArredondados;
    QString corPersonalizadaHex;
    QString corTema;
    QString densidadeLayout;
    QString estiloCampos;
    double tamanhoFontePx = 16;
    bool exibirIconesComTexto = true;
    QString fonteFamilia;
  };
  // In memory only (live preview); pushes the primary colour and notifies.
  void atualizarAparenciaEmTempoReal(const QString& corPersonalizadaHex, const QString& corTema,
                                     const QString& fonteFamilia, const QString& pesoFontePdv,
                                     const QString& tamanhoFontePdv);
  void aplicarAparenciaCompleta(const Aparencia& aparencia);
  // Writes the eight choices to `configuracoes` in one salvarTodas.
  void salvarAparenciaCompleta(const Aparencia& aparencia);

  static bool ehTenantOuInvalido(const QString& nome);
  // The document in canonical form (a CNPJ keeps its letters), as every comparison uses.
  static QString digitos(const QString& texto);

 private:
  QString text(const char* key, const QString& def = {}) const;
  bool strict(const char* key, bool def) const;
  bool lenient(const char* key, bool def, bool emptyValue) const;
  int integer(const char* key, int def) const;

  std::shared_ptr<ConfiguracaoRepository> repository_;
  QVariantMap map_;
};
