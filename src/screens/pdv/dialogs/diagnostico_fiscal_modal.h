#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "services/fiscal/fiscal_diagnostico_service.h"

// The counter's "Diagnóstico do Terminal Fiscal": the company's readiness report with its
// banner, four pillars and findings. `relatorio` is read at every redraw; `revalidar` runs
// the diagnostic again and calls back when the new report is in place; `abrirConfiguracoes`
// opens the fiscal settings and calls back when they close; a finding a screen mends has a
// button that opens it through `corrigir`.
namespace DiagnosticoFiscalModal {

struct Fontes {
  std::function<std::optional<RelatorioDiagnosticoFiscal>()> relatorio;
  std::function<void(std::function<void()> pronto)> revalidar;
  std::function<void(std::function<void()> aoFechar)> abrirConfiguracoes;
  // Opens the screen where a finding's `destino` is mended; calls back when it closes.
  std::function<void(const QString& destino, std::function<void()> aoFechar)> corrigir;
};

QWidget* exibir(QWidget* contexto, Fontes fontes);
// The banner's bold line for a report (or none).
QString tituloBanner(const std::optional<RelatorioDiagnosticoFiscal>& relatorio);

}  // namespace DiagnosticoFiscalModal
