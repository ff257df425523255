#pragma once

#include <QString>

#include <exception>

// Process-wide memory of the schema code: which files the column pass handled, a
// creation or upgrade waiting for the next pass, and which database objects the fiscal
// guard already prepared, and those whose branch tables are made.
namespace DatabaseMigrations::GuardState {

void markEnsured(const QString& dbPath);
bool isEnsured(const QString& dbPath);

// A creation that could not name its file: the next column pass takes it as its own.
void noteCreationWithoutPath();
bool claimCreation();

// An upgrade asks the next column pass to run in full.
void requestForcedPass();
bool takeForcedPass();

void resetFiscalMemo();
void resetBranchesMemo();

// The message of an exception (the Portuguese text of ours, what() otherwise).
QString describe(const std::exception& e);

}  // namespace DatabaseMigrations::GuardState
