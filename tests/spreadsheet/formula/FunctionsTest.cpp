// The function library, family by family: each row a formula and the result
// the application documents for it.

#include "MemoryContext.h"
#include "ShowValue.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
using namespace phonalyx::spreadsheet::formula;
using phonalyx::test::MemoryContext;
using phonalyx::test::show;

namespace {

struct Case {
    const char* formula;
    const char* shown;
};

MemoryContext workbook()
{
    MemoryContext book;
    const char* fruit[] = {"apple", "banana", "cherry", "date"};
    for (int r = 1; r <= 4; ++r) {
        book.set(0, "A" + std::to_string(r), Value::text(fruit[r - 1]));
        book.set(0, "B" + std::to_string(r), Value::number(r * 1.5));
        book.set(0, "C" + std::to_string(r), Value::number(r * 10));
    }
    book.set(0, "C5", Value::text("n/a"));
    book.set(0, "C6", Value::boolean(true));
    book.set(0, "D1", Value::number(45322));    // 2024-01-31
    book.set(0, "D2", Value::number(45351.75)); // 2024-02-29 18:00
    return book;
}

void expectAll(const Case* begin, const Case* end)
{
    MemoryContext book = workbook();
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(show(book.evaluate(c->formula)), c->shown) << c->formula;
}

} // namespace

TEST(FormulaFunctions, Text)
{
    const Case cases[] = {
        {"UPPER(\"abc\")", "\"ABC\""},
        {"LOWER(\"ÀBC\")", "\"àbc\""},
        {"PROPER(\"hello wORLD o'neil\")", "\"Hello World O'Neil\""},
        {"LEN(\"héllo\")", "5"},
        {"LEFT(\"Phonalyx\",5)", "\"Phona\""},
        {"LEFT(\"ab\")", "\"a\""},
        {"RIGHT(\"Phonalyx\",3)", "\"lyx\""},
        {"MID(\"Phonalyx\",3,4)", "\"onal\""},
        {"MID(\"abc\",0,1)", "#VALUE!"},
        {"TRIM(\"  a   b  \")", "\"a b\""},
        {"CONCATENATE(\"a\",1,TRUE)", "\"a1TRUE\""},
        {"CONCAT(A1:A2,\"!\")", "\"applebanana!\""},
        {"TEXTJOIN(\"-\",TRUE,A1:A3,\"\",\"x\")", "\"apple-banana-cherry-x\""},
        {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", "\"a+b+c\""},
        {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", "\"a-b+c\""},
        {"REPLACE(\"abcdef\",2,3,\"X\")", "\"aXef\""},
        {"FIND(\"b\",\"abcb\",3)", "4"},
        {"FIND(\"B\",\"abc\")", "#VALUE!"},
        {"SEARCH(\"B?\",\"abcb\")", "2"},
        {"REPT(\"ab\",3)", "\"ababab\""},
        {"EXACT(\"a\",\"A\")", "FALSE"},
        {"CHAR(65)&CODE(\"a\")", "\"A97\""},
        {"VALUE(\"1,234.5\")", "1234.5"},
        {"VALUE(\"abc\")", "#VALUE!"},
        {"T(1)&T(\"x\")", "\"x\""},
        {"TEXT(1234.567,\"#,##0.00\")", "\"1,234.57\""},
        {"TEXT(D1,\"yyyy-mm-dd\")", "\"2024-01-31\""},
        {"TEXT(0.5,\"0%\")", "\"50%\""},
        {"FIXED(1234.567,1)", "\"1,234.6\""},
        {"DOLLAR(-1234.5)", "\"($1,234.50)\""},
        {"CLEAN(\"a\"&CHAR(9)&\"b\")", "\"ab\""},
        {"NUMBERVALUE(\"1.234,5\",\",\",\".\")", "1234.5"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, LogicalAndInformation)
{
    const Case cases[] = {
        {"IF(1>2,\"yes\",\"no\")", "\"no\""},
        {"IF(FALSE,1)", "FALSE"},
        {"IF(TRUE,1/0,2)", "#DIV/0!"},
        {"IF(FALSE,1/0,2)", "2"},
        {"AND(TRUE,1,A1)", "TRUE"},
        {"AND(\"x\")", "#VALUE!"},
        {"OR(FALSE,0)", "FALSE"},
        {"XOR(TRUE,TRUE,TRUE)", "TRUE"},
        {"NOT(0)", "TRUE"},
        {"IFERROR(1/0,\"div\")", "\"div\""},
        {"IFNA(#N/A,1)&IFNA(#REF!,1)", "#REF!"},
        {"IFS(1>2,\"a\",2>1,\"b\")", "\"b\""},
        {"SWITCH(2,1,\"one\",2,\"two\",\"other\")", "\"two\""},
        {"ISBLANK(Z99)&ISTEXT(A1)&ISNUMBER(\"1\")", "\"TRUETRUEFALSE\""},
        {"ISERR(#N/A)&ISERROR(#N/A)&ISNA(#N/A)", "\"FALSETRUETRUE\""},
        {"ISLOGICAL(C6)&ISREF(A1)&ISEVEN(4)&ISODD(4)", "\"TRUETRUETRUEFALSE\""},
        {"TYPE(1)+TYPE(\"a\")+TYPE(TRUE)+TYPE(#N/A)+TYPE({1,2})", "87"},
        {"ERROR.TYPE(#DIV/0!)", "2"},
        {"ERROR.TYPE(1)", "#N/A"},
        {"N(TRUE)+N(\"5\")", "1"},
        {"NA()", "#N/A"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, MathAndTrigonometry)
{
    const Case cases[] = {
        {"SUM(B1:B4,1,\"2\",TRUE)", "19"},
        {"SUM(C1:C6)", "100"},
        {"SUM(\"x\")", "#VALUE!"},
        {"PRODUCT(B1:B2)", "4.5"},
        {"ROUND(2.675,2)", "2.68"},
        {"ROUND(-2.5,0)", "-3"},
        {"ROUND(1234.5,-2)", "1200"},
        {"ROUNDUP(1.21,1)&ROUNDDOWN(-1.29,1)", "\"1.3-1.2\""},
        {"INT(-1.5)&TRUNC(-1.5)", "\"-2-1\""},
        {"MOD(-3,2)&MOD(3,-2)", "\"1-1\""},
        {"MOD(1,0)", "#DIV/0!"},
        {"ABS(-2)+SIGN(-3)", "1"},
        {"SQRT(-1)", "#NUM!"},
        {"POWER(2,10)", "1024"},
        {"EXP(1)", "2.71828182845905"},
        {"LN(EXP(2))", "2"},
        {"LOG(8,2)+LOG10(1000)", "6"},
        {"PI()", "3.14159265358979"},
        {"SIN(PI()/2)+COS(0)", "2"},
        {"DEGREES(ATAN2(1,1))", "45"},
        {"CEILING(2.1,0.5)&FLOOR(2.9,0.5)", "\"2.52.5\""},
        {"CEILING.MATH(-2.5)&FLOOR.MATH(-2.5)", "\"-2-3\""},
        {"MROUND(10,3)", "9"},
        {"EVEN(1.5)&ODD(2)", "\"23\""},
        {"FACT(5)&COMBIN(5,2)&PERMUT(5,2)", "\"1201020\""},
        {"GCD(12,18)&LCM(4,6)", "\"612\""},
        {"QUOTIENT(7,2)", "3"},
        {"SUMPRODUCT(B1:B4,C1:C4)", "450"},
        {"SUMIF(C1:C4,\">15\")", "90"},
        {"SUMIF(A1:A4,\"b*\",C1:C4)", "20"},
        {"SUMIFS(C1:C4,A1:A4,\"<>apple\",B1:B4,\">2\")", "90"},
        {"SUMSQ(1,2,3)", "14"},
        {"AND(RAND()>=0,RAND()<1)", "TRUE"},
        {"RANDBETWEEN(3,3)", "3"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, Statistics)
{
    const Case cases[] = {
        {"AVERAGE(C1:C6)", "25"},
        {"AVERAGEA(C1:C6)", "16.8333333333333"},
        {"AVERAGE(Z1:Z3)", "#DIV/0!"},
        {"COUNT(C1:C6,1,\"2\",\"x\")", "6"},
        {"COUNTA(C1:C6,Z1)", "6"},
        {"COUNTBLANK(C1:C8)", "2"},
        {"COUNTIF(A1:A4,\"*a*\")", "3"},
        {"COUNTIF(C1:C6,\">=20\")", "3"},
        {"COUNTIFS(C1:C4,\">10\",B1:B4,\"<6\")", "2"},
        {"AVERAGEIF(C1:C4,\">10\")", "30"},
        {"MAX(C1:C6)&MIN(C1:C6)", "\"4010\""},
        {"MAX(Z1:Z2)", "0"},
        {"MAXIFS(C1:C4,A1:A4,\"<c\")", "20"},
        {"MEDIAN(1,3,2,4)", "2.5"},
        {"MODE(1,2,2,3,3)", "2"},
        {"LARGE(C1:C4,2)&SMALL(C1:C4,2)", "\"3020\""},
        {"RANK(30,C1:C4)&RANK(30,C1:C4,1)", "\"23\""},
        {"STDEV(2,4,4,4,5,5,7,9)", "2.1380899352994"},
        {"STDEVP(2,4,4,4,5,5,7,9)", "2"},
        {"VAR(1,2,3,4)", "1.66666666666667"},
        {"PERCENTILE(C1:C4,0.25)&QUARTILE(C1:C4,2)", "\"17.525\""},
        {"CORREL(B1:B4,C1:C4)", "1"},
        {"SLOPE(C1:C4,B1:B4)&INTERCEPT(C1:C4,B1:B4)", "\"6.666666666666670\""},
        {"FORECAST(5,C1:C4,{1;2;3;4})", "50"},
        {"GEOMEAN(2,8)&HARMEAN(1,1)", "\"41\""},
        {"NORM.S.DIST(0,TRUE)", "0.5"},
        {"ROUND(NORM.S.INV(0.975),6)", "1.959964"},
        {"SUBTOTAL(9,C1:C4)&SUBTOTAL(101,C1:C4)", "\"10025\""},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, LookupAndReference)
{
    const Case cases[] = {
        {"VLOOKUP(\"cherry\",A1:C4,3,FALSE)", "30"},
        {"VLOOKUP(\"CHERRY\",A1:C4,2,0)", "4.5"},
        {"VLOOKUP(\"ch*\",A1:C4,3,FALSE)", "30"},
        {"VLOOKUP(\"zebra\",A1:C4,2,FALSE)", "#N/A"},
        {"VLOOKUP(\"blueberry\",A1:C4,3)", "20"},
        {"VLOOKUP(\"apple\",A1:C4,4,FALSE)", "#REF!"},
        {"HLOOKUP(2,{1,2,3;\"a\",\"b\",\"c\"},2,FALSE)", "\"b\""},
        {"MATCH(25,C1:C4)&MATCH(\"date\",A1:A4,0)", "\"24\""},
        {"MATCH(5,C1:C4)", "#N/A"},
        {"MATCH(25,{40,30,20,10},-1)", "2"},
        {"INDEX(C1:C4,3)+INDEX(A1:C4,2,2)", "33"},
        {"INDEX({1,2;3,4},2,1)", "3"},
        {"SUM(INDEX(A1:C4,0,3))", "100"},
        {"XLOOKUP(\"date\",A1:A4,C1:C4)", "40"},
        {"XLOOKUP(\"fig\",A1:A4,C1:C4,\"none\")", "\"none\""},
        {"LOOKUP(2.5,{1,2,3},{\"a\",\"b\",\"c\"})", "\"b\""},
        {"CHOOSE(2,\"a\",\"b\",\"c\")", "\"b\""},
        {"ROW(C3)+COLUMN(C3)+ROWS(A1:C4)+COLUMNS(A1:C4)", "13"},
        {"ROW()", "20"},
        {"SUM(OFFSET(A1,1,2,2,1))", "50"},
        {"INDIRECT(\"C\"&2)*2", "40"},
        {"SUM(INDIRECT(\"Sheet1!C1:C2\"))", "30"},
        {"ADDRESS(2,3)&ADDRESS(2,3,4)&ADDRESS(1,1,1,TRUE,\"My Sheet\")",
         "\"$C$2C2'My Sheet'!$A$1\""},
        {"SUM(TRANSPOSE({1,2,3}))", "6"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, DateAndTime)
{
    const Case cases[] = {
        {"DATE(2024,1,31)", "45322"},
        {"DATE(2024,14,1)", "45689"},
        {"DATE(1900,3,1)", "61"},
        {"DATE(24,1,1)", "8767"},
        {"YEAR(D1)&MONTH(D1)&DAY(D1)", "\"2024131\""},
        {"DAY(60)&MONTH(60)", "\"292\""},
        {"HOUR(D2)&MINUTE(D2)&SECOND(D2)", "\"1800\""},
        {"TIME(12,30,0)", "0.520833333333333"},
        {"WEEKDAY(D1)&WEEKDAY(D1,2)", "\"43\""},
        {"WEEKNUM(D1)&ISOWEEKNUM(D1)", "\"55\""},
        {"EDATE(D1,1)", "45351"},
        {"EOMONTH(D1,1)", "45351"},
        {"EDATE(D1,-13)", "44926"},
        {"DATEDIF(D1,D2,\"d\")&DATEDIF(DATE(2020,5,15),D1,\"y\")", "\"293\""},
        {"DATEDIF(DATE(2020,5,15),D1,\"ym\")", "8"},
        {"DAYS360(DATE(2024,1,31),DATE(2024,3,31))", "60"},
        {"NETWORKDAYS(DATE(2024,1,1),DATE(2024,1,31))", "23"},
        {"WORKDAY(DATE(2024,1,5),1)", "45299"},
        {"DATEVALUE(\"2024-01-31\")&TIMEVALUE(\"12:00\")", "\"453220.5\""},
        {"YEARFRAC(DATE(2024,1,1),DATE(2024,7,1))", "0.5"},
        {"TODAY()", "45292"},
        {"DAYS(D2,D1)", "29"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, Financial)
{
    const Case cases[] = {
        {"ROUND(PMT(0.08/12,10,10000),2)", "-1037.03"},
        {"ROUND(FV(0.06/12,10,-200,-500,1),2)", "2581.4"},
        {"ROUND(PV(0.08/12,240,500),2)", "-59777.15"},
        {"ROUND(NPER(0.01,-100,1000),4)", "10.5886"},
        {"ROUND(RATE(48,-200,8000),6)", "0.007701"},
        {"ROUND(IPMT(0.1/12,1,36,8000),2)", "-66.67"},
        {"ROUND(PPMT(0.1/12,1,24,2000),2)", "-75.62"},
        {"ROUND(NPV(0.1,-10000,3000,4200,6800),2)", "1188.44"},
        {"ROUND(IRR({-70000,12000,15000,18000,21000,26000}),6)", "0.086631"},
        {"SLN(30000,7500,10)&SYD(30000,7500,10,1)", "\"22504090.90909090909\""},
        {"ROUND(DDB(2400,300,10,1),2)", "480"},
        {"ROUND(EFFECT(0.0525,4),6)", "0.053543"},
    };
    expectAll(std::begin(cases), std::end(cases));
}
