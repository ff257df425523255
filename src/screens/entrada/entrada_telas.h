#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "models/pre_entrada_model.h"
#include "screens/main_layout/module_registry.h"

// Opens the import wizard as a page over `contexto`. A non-empty `arquivoOuXml` is loaded at
// once: text starting with "<" as the XML itself, anything else as the path of an XML file.
void abrirImportacaoNfe(QWidget* contexto, const QString& arquivoOuXml = {}, std::function<void()> aoFechar = {});
// Opens the classification screen of one pre-entry as a page over `contexto`.
void abrirClassificacaoNfe(QWidget* contexto, const QString& preEntradaId, std::function<void()> aoFechar = {});
// Opens, as a page, the stage screen that fits the pre-entry's status.
void abrirEtapaEntrada(QWidget* contexto, const PreEntradaModel& pre, std::function<void()> aoFechar = {});
// The stage screens, by name, as pages over `contexto`.
void abrirConferenciaMercadoria(QWidget* contexto, const QString& preEntradaId, std::function<void()> aoFechar = {});
void abrirDivergencias(QWidget* contexto, const QString& preEntradaId, std::function<void()> aoFechar = {});
void abrirAguardandoMercadoria(QWidget* contexto, const QString& preEntradaId, std::function<void()> aoFechar = {});
void abrirHistoricoEntradas(QWidget* contexto, std::function<void()> aoFechar = {});
