# Every form of the release date, derived from MIRTOK_RELEASE_DATE (YYYY-MM-DD, UTC):
#   MIRTOK_RELEASE_DATE_RFC2822  "Mon, 21 Dec 2026 00:00:00 +0000", for Debian's changelog
#   MIRTOK_RELEASE_EPOCH         seconds since 1970 at its midnight, for file times in archives
if(NOT MIRTOK_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "MIRTOK_RELEASE_DATE \"${MIRTOK_RELEASE_DATE}\" is not YYYY-MM-DD")
endif()
set(year_text ${CMAKE_MATCH_1})
set(month_text ${CMAKE_MATCH_2})
set(day_text ${CMAKE_MATCH_3})
# Without leading zeros, which math() would read as octal.
math(EXPR year "${year_text}")
string(REGEX REPLACE "^0" "" month "${month_text}")
string(REGEX REPLACE "^0" "" day "${day_text}")
# Days since 1970-01-01 in the proleptic Gregorian calendar, the year taken from March.
if(month LESS_EQUAL 2)
    math(EXPR y "${year} - 1")
    math(EXPR shifted_month "${month} + 9")
else()
    set(y ${year})
    math(EXPR shifted_month "${month} - 3")
endif()
math(EXPR era "${y} / 400")
math(EXPR year_of_era "${y} - ${era} * 400")
math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
math(EXPR MIRTOK_RELEASE_EPOCH "${days} * 86400")
math(EXPR weekday "(${days} + 4) % 7")  # 1970-01-01 was a Thursday
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
list(GET weekday_names ${weekday} weekday_name)
math(EXPR month_index "${month} - 1")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET month_names ${month_index} month_name)
set(MIRTOK_RELEASE_DATE_RFC2822
    "${weekday_name}, ${day_text} ${month_name} ${year_text} 00:00:00 +0000")
