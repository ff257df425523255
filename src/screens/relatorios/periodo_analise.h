#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <utility>

// The period presets of the analysis screens (ABC curve, net margin): key and label, in
// menu order, and the bounds a key gives on `hoje` (local time). CUSTOM and unknown keys
// give none: the bounds stay as they were.
namespace PeriodosRelatorio {

QList<QPair<QString, QString>> opcoes();
std::optional<std::pair<QDateTime, QDateTime>> limites(const QString& chave, const QDate& hoje);
// "01_05_2025": the start day for a file name.
QString diaParaArquivo(const QDateTime& inicio);

}  // namespace PeriodosRelatorio
