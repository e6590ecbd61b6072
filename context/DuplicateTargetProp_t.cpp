/*
 * Presets a duplicate target with no details given and backup role 0.
 */
#include "context/DuplicateTargetProp_t.h"

DuplicateTargetProp_t::DuplicateTargetProp_t() : m_detailsGiven(false), m_backupRole(0) {}

DuplicateTargetProp_t::~DuplicateTargetProp_t() = default;
