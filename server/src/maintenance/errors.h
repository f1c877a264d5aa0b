#pragma once

#include <string>

#include "http/errors.h"

namespace velmo::maintenance {

// The plan's refusals. Each carries an English reason phrase worded for the client's error helper.
enum class ReasonCode {
    OutsideMonth,
    BeforeToday,
    OwnVisitOnly,
    DateOnly,
    NoOccurrence,
    OneObject,
    ObjectMismatch,
    UnknownMechanic,
    UnknownAsset,
    UnknownObject,
    EmptySelector,
    NothingToPreview,
};

http::ApiError reason_error(ReasonCode code);

// A 400 naming the field; the reason phrase starts with "invalid".
http::ApiError invalid(const std::string& field, const std::string& reason);

}  // namespace velmo::maintenance
