#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The fiscal configuration screens wired to one another: the settings screen opens the
// numbering and the natures screens as pages of their own.
QWidget* criarTelaConfiguracaoFiscal(QWidget* context);
// The official catalogues with the fiscal health panel, and the NCM table.
QWidget* criarTelaCatalogosFiscais(QWidget* context);
QWidget* criarTelaNcm(QWidget* context);
// The IBS/CBS rules list with its form, and the tax reform screen.
QWidget* criarTelaRegrasFiscais(QWidget* context);
QWidget* criarTelaReformaTributaria(QWidget* context);
// The numbering screen as a page over the window of `contexto`; `aoFechar` runs when it closes.
void abrirNumeracaoFiscal(QWidget* contexto, const std::optional<QString>& empresaId,
                          const std::optional<QString>& filialId, std::function<void()> aoFechar = {});
// The natures of operation screen as a page over the window of `contexto`.
void abrirNaturezasOperacao(QWidget* contexto, std::function<void()> aoFechar = {});
// The settings screen as a page over the window of `contexto`.
void abrirConfiguracaoFiscal(QWidget* contexto, std::function<void()> aoFechar = {});
