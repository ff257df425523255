#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/compra_configuracao_model.h"

class CategoriaProvider;
class CompraProvider;
class ConfiguracaoProvider;
class FilialProvider;
class FornecedorProvider;
class ProdutoProvider;
class UsuarioProvider;

// What the goods-receipt screens read of the shell: the current store, user, company
// settings and purchase settings. Holders left absent are taken from the main layout the
// screen is shown in; without one the stored settings are read and the fallbacks apply.
struct EntradaDependencias {
  QPointer<UsuarioProvider> usuarios;
  QPointer<FilialProvider> filiais;
  QPointer<ConfiguracaoProvider> configuracao;
  QPointer<CompraProvider> compras;
  QPointer<ProdutoProvider> produtos;
  // the option lists of the product form opened from an invoice line
  QPointer<CategoriaProvider> categorias;
  QPointer<FornecedorProvider> fornecedores;
  std::function<void()> onVoltar;  // absent: the main layout's back navigation, when shown in one

  // Takes the holders still absent from the main layout above `w`.
  void resolverDe(QWidget* w);

  // The screens are built before they sit in the main layout, so what they read at construction
  // is the default company's. From the first show of `tela` (whose member these holders are), the
  // layout's holders are taken (not for a page opened with its own, `ehPagina`), and `ler` runs
  // again whenever the store or its company differs from the one last read: on that show and
  // whenever the store holder changes (the layout loads the stores after the login).
  void lerAoConhecerLoja(QWidget* tela, std::function<bool()> ehPagina, std::function<void()> ler);

  // The current store's company, else "empresa_padrao".
  QString empresaId() const;
  std::optional<QString> filialId() const;
  std::optional<QString> usuarioId() const;
  std::optional<QString> usuarioNome() const;
  // The company's document and state settings.
  QString cnpjEmpresa() const;
  QString ufEmpresa() const;
  CompraConfiguracaoModel configuracaoCompra() const;
};

inline const QString kEntradaEmpresaPadrao = QStringLiteral("empresa_padrao");
