#pragma once

#include <QString>

#include <functional>

// Rewrites shared by the server dialects' translation of SQLite SQL.
namespace TranslationSteps {

// Replaces, outside literals, every case-insensitive match of pattern.
QString replaceInCode(const QString& sql, const QString& pattern, const QString& replacement);
// Same over the whole text (for forms that contain quotes, like date('now')).
QString replaceAll(const QString& sql, const QString& pattern, const QString& replacement);

// True for CREATE TABLE and ALTER TABLE statements, where column types are written.
bool isTableDdl(const QString& sql);

// date('now') / datetime('now') with single or double quotes and blanks inside.
inline const char* kDateNow = R"(\bdate\s*\(\s*(?:'now'|"now")\s*\))";
inline const char* kDateTimeNow = R"(\bdatetime\s*\(\s*(?:'now'|"now")\s*\))";

// strftime(format, value): format converted token by token with convert, value 'now'
// replaced by nowExpr; build joins them. Calls with another form stay unchanged.
QString rewriteStrftime(const QString& sql, const std::function<QString(QChar)>& token, const QString& nowExpr,
                        const std::function<QString(const QString& fmt, const QString& value)>& build);

// In a CREATE TABLE, the names of the columns that are part of a primary or unique key.
QStringList keyColumnsOfCreateTable(const QString& sql);
// Replaces the type TEXT of the named columns of a CREATE TABLE with keyType.
QString retypeKeyTextColumns(const QString& sql, const QString& keyType);

}  // namespace TranslationSteps
