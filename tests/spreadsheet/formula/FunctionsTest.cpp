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

// One row of a family is a formula and the text show gives for its result. Text is quoted, numbers
// and errors are bare, and arrays are braced, with ; between rows and , between columns.
struct Case {
    const char* formula;
    const char* shown;
};

// A1:A4 name four fruits, B1:B4 hold 1.5, 3, 4.5 and 6, and C1:C4 hold 10 to 40. C5 (text) and C6
// (TRUE) make C1:C6 a mixed range, so functions that skip non-numbers in a range still see 100
// there.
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

// Builds one book for the whole run of cases. Each formula is evaluated at evaluate's default
// position, which ROW() in the lookup family shows to be row 20. The formula is streamed into a
// failed expectation, so the log names each failing row.
void expectAll(const Case* begin, const Case* end)
{
    MemoryContext book = workbook();
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(show(book.evaluate(c->formula)), c->shown) << c->formula;
}

} // namespace

TEST(FormulaFunctions, Text)
{
    // MID with start 0 and VALUE of letters give #VALUE!, while LEFT without a count takes one
    // character. Length is counted in characters, not bytes, so héllo has length 5. TEXTJOIN with
    // TRUE skips the empty string, giving apple-banana-cherry-x, and SUBSTITUTE with 2 replaces
    // only the second dash. FIND is case-sensitive, so B is not found in abc. SEARCH ignores case
    // and takes ? as a wildcard, so B? matches bc at position 2.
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
        {R"(VALUETOTEXT("a""b")&VALUETOTEXT(1.5)&VALUETOTEXT(TRUE))", R"("a"b1.5TRUE")"},
        {R"(VALUETOTEXT("a",1)&VALUETOTEXT(#N/A))", R"(""a"#N/A")"},
        {"ARRAYTOTEXT({1,\"x\";TRUE,#N/A})", "\"1, x, TRUE, #N/A\""},
        {R"(ARRAYTOTEXT({1,"x";TRUE,#N/A},1))", R"("{1,"x";TRUE,#N/A}")"},
        {"VALUETOTEXT(1,2)", "#VALUE!"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, LogicalAndInformation)
{
    // The TYPE codes add up as 1+2+4+16+64 = 87. AND skips the text in A1, which it reaches by
    // reference, but rejects text given directly. CELL uses the top-left cell of a range, so C2:D4
    // gives row 2 and column 3, "23". Its type letters are l for text, v for a number and b for a
    // blank. LET(cells,C1:C2,...) keeps the range, so SUM and ROWS give 30+2 = 32. An inner LET
    // hides the outer x, giving 10+1 = 11.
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
        {"LET(x,2,y,x*3,x+y)", "8"},
        {"LET(_xlpm.rate,0.5,SUM(C1:C4)*_xlpm.rate)", "50"},
        {"LET(cells,C1:C2,SUM(cells)+ROWS(cells))", "32"},
        {"LET(x,1,LET(x,10,x)+x)", "11"},
        {"LET(1,2,3)", "#VALUE!"},
        {"CELL(\"address\",B3)", "\"$B$3\""},
        {"CELL(\"row\",C2:D4)&CELL(\"col\",C2:D4)", "\"23\""},
        {"CELL(\"contents\",A2)", "\"banana\""},
        {"CELL(\"type\",A2)&CELL(\"type\",B2)&CELL(\"type\",Z99)", "\"lvb\""},
        {"CELL(\"contents\",Z99)", "0"},
        {"CELL(\"size\",A1)", "#VALUE!"},
        {"CELL(\"row\",5)", "#VALUE!"},
        {"LET(x,1,y)", "#NAME?"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, MathAndTrigonometry)
{
    // Values typed as arguments count even as text or TRUE, so SUM(B1:B4,1,"2",TRUE) is 15+1+2+1 =
    // 19. Text and logicals inside a range are skipped, and SUM(C1:C6) is 100. ROUND is expected
    // to take 2.675 up to 2.68 and -2.5 away from zero to -3. MOD takes the sign of the divisor:
    // MOD(-3,2) is 1 and MOD(3,-2) is -1. Numbers joined with & run together as text, so 2.5 and
    // 2.5 show as "2.52.5".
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
        {"ROUND(SEC(1),6)&\" \"&ROUND(CSC(1),6)&\" \"&ROUND(COTH(1),6)",
         "\"1.850816 1.188395 1.313035\""},
        {"ROUND(SECH(1),6)&\" \"&ROUND(CSCH(1),6)", "\"0.648054 0.850918\""},
        {"ROUND(ACOT(2),6)&\" \"&ROUND(ACOTH(6),6)", "\"0.463648 0.168236\""},
        {"ACOTH(0.5)", "#NUM!"},
        {"SUMX2MY2({2,3,9},{6,5,11})&\" \"&SUMX2PY2({2,3},{6,5})&\" \"&SUMXMY2({2,3},{6,5})",
         "\"-88 74 20\""},
        {"MULTINOMIAL(2,3,4)", "1260"},
        {"ROUND(SERIESSUM(PI()/4,0,2,{1,-0.5,0.041666667,-0.001388889}),6)", "0.707103"},
        {"ROMAN(499)&\" \"&ROMAN(499,1)&\" \"&ROMAN(499,2)&\" \"&ROMAN(499,3)&\" \"&ROMAN(499,4)",
         "\"CDXCIX LDVLIV XDIX VDIV ID\""},
        {"ROMAN(2024)&ROMAN(0)", "\"MMXXIV\""},
        {"ROMAN(4000)", "#VALUE!"},
        {"ARABIC(\"mcmxii\")+ARABIC(\"-IV\")", "1908"},
        {"ARABIC(\"ABC\")", "#VALUE!"},
        {"BASE(7,2)&\" \"&BASE(100,16,4)&\" \"&DECIMAL(\"FF\",16)&\" \"&DECIMAL(\"zap\",36)",
         "\"111 0064 255 45745\""},
        {"DECIMAL(\"2\",2)", "#NUM!"},
        {"PERMUTATIONA(3,2)", "9"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, Statistics)
{
    // AVERAGE of C1:C6 uses only its four numbers, 100/4 = 25. AVERAGEA counts C5's text as 0 and
    // C6's TRUE as 1 over six cells: 101/6 = 16.8333333333333. COUNT takes the four numbers, the
    // typed 1 and the typed "2" but not "x", giving 6. COUNTBLANK finds only C7 and C8. SUBTOTAL 9
    // sums to 100 and 101 averages to 25, joined as "10025". SLOPE's 6.66666666666667 and
    // INTERCEPT's 0 join the same way.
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
        {"AGGREGATE(9,4,C1:C4)&\" \"&AGGREGATE(14,6,{1,#N/A,3},2)&\" \"&AGGREGATE(4,6,C1:C5)",
         "\"100 1 40\""},
        {"AGGREGATE(12,0,C1:C4)&\" \"&AGGREGATE(16,0,C1:C4,0.25)&\" \"&AGGREGATE(19,0,C1:C4,1)",
         "\"25 17.5 12.5\""},
        {"AGGREGATE(20,0,C1:C4)", "#VALUE!"},
        {"ROUND(SKEW(3,4,5,2,3,4,5,6,4,7),6)&\" \"&ROUND(SKEW.P(3,4,5,2,3,4,5,6,4,7),6)",
         "\"0.359543 0.303193\""},
        {"ROUND(KURT(3,4,5,2,3,4,5,6,4,7),6)", "-0.1518"},
        {"ROUND(STEYX({2,3,9,1,8,7,5},{6,5,11,7,5,4,4}),6)", "3.305719"},
        {"PERCENTRANK.EXC({1,2,3,6,6,6,7,8,9},7)&\" \"&PERCENTRANK.EXC({1,2,3,6,6,6,7,8,9},5.43)",
         "\"0.7 0.381\""},
        {"QUARTILE.EXC({6,7,15,36,39,40,41,42,43,47,49},1)&\" "
         "\"&QUARTILE.EXC({6,7,15,36,39,40,41,42,43,47,49},3)",
         "\"15 43\""},
        {"SUM(MODE.MULT(1,2,3,4,3,2,1,2,3))", "5"},
        {"PROB({0,1,2,3},{0.2,0.3,0.1,0.4},2)&\" \"&PROB({0,1,2,3},{0.2,0.3,0.1,0.4},1,3)",
         "\"0.1 0.8\""},
        {"PROB({0,1},{0.2,0.3},1)", "#NUM!"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, LookupAndReference)
{
    // The approximate VLOOKUP places blueberry between apple and banana, so it returns banana's
    // 20. Asking for column 4 of a three-column table gives #REF!. MATCH(25,C1:C4) lands on 20 at
    // position 2, and 5 lies below every value, so it gives #N/A. ROW(C3)+COLUMN(C3)+ROWS+COLUMNS
    // is 3+3+4+3 = 13. OFFSET(A1,1,2,2,1) is C2:C3, so the sum is 20+30 = 50.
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
    // D1's 45322 is 2024-01-31. EDATE(D1,1) clamps to the shorter month and gives D2's day, 45351.
    // The expected TODAY() of 45292 is thirty days before D1. DAY(60) and MONTH(60) give 29 and 2,
    // so serial 60 is a 29 February, and DATE(1900,3,1) is 61. D2-D1 is 29.75, so DAYS and DATEDIF
    // "d" give 29. A weekend string of seven 1s gives #VALUE!, weekend code 8 gives #NUM!, and
    // start and end dates given in reverse order make the count negative.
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
        {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,1,31))", "22"},
        {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,2,1),7,{\"2006/1/2\",\"2006/1/16\"})", "22"},
        {"NETWORKDAYS.INTL(DATE(2006,2,28),DATE(2006,1,31))", "-21"},
        {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,2,1),\"0010001\",{\"2006/1/2\",\"2006/1/16\"})",
         "20"},
        {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,7),11)", "6"},
        {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,7),8)", "#NUM!"},
        {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,7),\"1111111\")", "#VALUE!"},
        {"WORKDAY.INTL(DATE(2012,1,1),30,0)", "#NUM!"},
        {"WORKDAY.INTL(DATE(2012,1,1),90,11)", "41013"},
        {"WORKDAY.INTL(DATE(2012,1,1),30,17)", "40944"},
        {"WORKDAY.INTL(DATE(2024,1,5),1,\"0000110\")", "45298"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, Financial)
{
    // Numbers joined with & and not rounded show in full, so SLN's 2250 and SYD's 4090.90909090909
    // run together. The DDB and VDB rows use one asset costing 2400 with salvage 300, over a life
    // counted in years, months or days. Equal settlement and maturity, frequency 3, a bill of more
    // than a year, and AMORDEGRC with basis 2 or rate 0.22 all give #NUM!. DOLLARDE with fraction
    // 0 gives #DIV/0!.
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
        {"ROUND(DDB(2400,300,10*12,1,2),2)&\" \"&ROUND(DDB(2400,300,10,10),2)", "\"40 22.12\""},
        {"ROUND(DDB(1000,100,5,2.5),6)&\" \"&DDB(1000,0,2,2,3)", "\"185.903201 0\""},
        {"ROUND(EFFECT(0.0525,4),6)", "0.053543"},
        {"ROUND(VDB(2400,300,10*365,0,1),2)&\" \"&ROUND(VDB(2400,300,10*12,0,1),2)", "\"1.32 40\""},
        {"ROUND(VDB(2400,300,10,0,1),2)&\" \"&ROUND(VDB(2400,300,10*12,6,18),2)", "\"480 396.31\""},
        {"ROUND(VDB(2400,300,10,0,0.875,1.5),2)", "315"},
        {"ROUND(MIRR({-120000,39000,30000,21000,37000,46000},0.1,0.12),6)", "0.126094"},
        {"ROUND(MIRR({-120000,39000,30000,21000},0.1,0.12),6)", "-0.048045"},
        {"MIRR({1,2},0.1,0.1)", "#DIV/0!"},
        {"ROUND(FVSCHEDULE(1,{0.09,0.11,0.1}),5)", "1.33089"},
        {"ROUND(PDURATION(0.025,2000,2200),6)&\" \"&ROUND(RRI(96,10000,11000),6)",
         "\"3.859866 0.000993\""},
        {"ISPMT(0.1/12,1,36,8000000)", "-64814.8148148148"},
        {"DOLLARDE(1.02,16)&\" \"&DOLLARDE(1.1,32)&\" \"&DOLLARFR(1.125,16)&\" "
         "\"&DOLLARFR(1.125,32)",
         "\"1.125 1.3125 1.02 1.04\""},
        {"DOLLARDE(1.02,0)", "#DIV/0!"},
        // Securities, checked against an independent spreadsheet program too (basis 1
        // over more than a year is left out: the independent programs differ there).
        {"ROUND(DISC(DATE(2018,7,1),DATE(2048,1,1),97.975,100,1),6)", "0.000686"},
        {"ROUND(DISC(DATE(2018,7,1),DATE(2048,1,1),97.975,100),10)", "0.0006864407"},
        {"ROUND(INTRATE(DATE(2008,2,15),DATE(2008,5,15),1000000,1014420,2),6)", "0.05768"},
        {"ROUND(RECEIVED(DATE(2008,2,15),DATE(2008,5,15),1000000,0.0575,2),4)", "1014584.6544"},
        {"ROUND(PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),0.0525,100,2),6)", "99.795833"},
        {"ROUND(YIELDDISC(DATE(2008,2,16),DATE(2008,3,1),99.795,100,2),8)", "0.05282257"},
        {"ROUND(YIELDDISC(DATE(2008,2,16),DATE(2008,3,1),99.795,100,3),8)", "0.05355622"},
        {"ROUND(ACCRINTM(DATE(2008,4,1),DATE(2008,6,15),0.1,1000,3),6)", "20.547945"},
        {"ROUND(TBILLPRICE(DATE(2008,3,31),DATE(2008,6,1),0.09),6)", "98.45"},
        {"ROUND(TBILLYIELD(DATE(2008,3,31),DATE(2008,6,1),98.45),8)", "0.09141696"},
        {"ROUND(TBILLEQ(DATE(2008,3,31),DATE(2008,6,1),0.0914),8)", "0.09415149"},
        {"ROUND(TBILLEQ(DATE(2008,3,31),DATE(2009,3,1),0.0914),8)", "0.10128392"},
        {"ROUND(DISC(DATE(2008,2,16),DATE(2008,3,1),99.795,100,2),8)", "0.05271429"},
        {"DISC(DATE(2008,3,1),DATE(2008,3,1),99,100)", "#NUM!"},
        // Coupon bonds: the reference's examples.
        {"COUPDAYBS(DATE(2011,1,25),DATE(2011,11,15),2,1)&\" \"&COUPDAYS(DATE(2011,1,25),DATE(2011,"
         "11,15),2,1)&\" \"&COUPDAYSNC(DATE(2011,1,25),DATE(2011,11,15),2,1)",
         "\"71 181 110\""},
        {"COUPNCD(DATE(2011,1,25),DATE(2011,11,15),2,1)&\" \"&COUPPCD(DATE(2011,1,25),DATE(2011,11,"
         "15),2,1)&\" \"&COUPNUM(DATE(2007,1,25),DATE(2008,11,15),2,1)",
         "\"40678 40497 4\""},
        {"ROUND(PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,2,0),5)", "94.63436"},
        {"ROUND(YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,95.04287,100,2,0),6)", "0.065"},
        {"ROUND(DURATION(DATE(2018,7,1),DATE(2048,1,1),0.08,0.09,2,1),4)", "10.9191"},
        {"ROUND(MDURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1),5)", "5.73567"},
        // Month ends carry: a bond maturing on 28 February pays on 31 August.
        {"COUPNCD(DATE(2022,8,30),DATE(2023,2,28),2)&\" "
         "\"&COUPDAYSNC(DATE(2020,2,29),DATE(2030,8,31),2,0)",
         "\"44804 180\""},
        {"COUPNUM(DATE(2011,1,25),DATE(2011,11,15),3)", "#NUM!"},
        {"TBILLPRICE(DATE(2008,3,31),DATE(2009,6,1),0.09)", "#NUM!"},
        {"ROUND(PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),0.061,0.061,0),8)",
         "99.98449888"},
        {"ROUND(YIELDMAT(DATE(2008,3,15),DATE(2008,11,3),DATE(2007,11,8),0.0625,100.0123,0),9)",
         "0.060954334"},
        {"PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2008,3,1),0.061,0.061)", "#NUM!"},
        {"ROUND(ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0),6)",
         "16.666667"},
        {"ROUND(ACCRINT(DATE(2008,3,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0,FALSE),7)",
         "15.5555556"},
        {"ROUND(ACCRINT(DATE(2008,4,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0,TRUE),7)",
         "7.2222222"},
        {"ROUND(ACCRINT(DATE(2008,1,1),DATE(2008,4,1),DATE(2008,11,1),0.1,1000,4,0,FALSE),6)",
         "58.333333"},
        {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,1)", "360"},
        {"ROUND(AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,0,0.15,1),4)", "131.8033"},
        {"ROUND(AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,6,0.15,1),4)", "168.1967"},
        {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,7,0.15,1)", "0"},
        {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,1)", "776"},
        {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,0,0.15,1)", "330"},
        {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,2)", "#NUM!"},
        {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.22,1)", "#NUM!"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, DynamicArraysAndMatrices)
{
    // HSTACK, VSTACK and WRAPROWS fill short pieces with #N/A. POWER({2,3},{1,2,3}) fills the
    // missing third pair the same way. MOD({5,6,7},{2;3}) spreads a row against a column into 2
    // rows by 3 columns. When a LAMBDA returns an array for an item, that item gives #CALC!, and a
    // LAMBDA that is never called gives #CALC!. REDUCE with an empty start begins at 0: 0*2+1 = 1,
    // then 1*3+1 = 4.
    const Case cases[] = {
        {"SEQUENCE(2,3)", "{1,2,3;4,5,6}"},
        {"SEQUENCE(3,1,10,-5)", "{10;5;0}"},
        {"SEQUENCE(0)", "#VALUE!"},
        {"FILTER(A1:A4,C1:C4>15)", "{\"banana\";\"cherry\";\"date\"}"},
        {"FILTER(A1:B4,B1:B4>5,\"none\")", "{\"date\",6}"},
        {"FILTER(A1:A4,C1:C4>99,\"none\")", "\"none\""},
        {"FILTER(A1:A4,C1:C4>99)", "#CALC!"},
        {"FILTER(A1:A4,{1;0})", "#VALUE!"},
        {"SORT({3;1;2})", "{1;2;3}"},
        {"SORT({\"b\",2;\"a\",3;\"c\",1},2,-1)", "{\"a\",3;\"b\",2;\"c\",1}"},
        {"SORT({3,1,2},1,1,TRUE)", "{1,2,3}"},
        {"SORT({TRUE;\"x\";2})", "{2;\"x\";TRUE}"},
        {"SORTBY({\"x\";\"y\";\"z\"},{2;3;1})", "{\"z\";\"x\";\"y\"}"},
        {"UNIQUE({1;2;1;3;2})", "{1;2;3}"},
        {"UNIQUE({\"a\";\"A\";\"b\"})", "{\"a\";\"b\"}"},
        {"UNIQUE({1;2;1;3;2},FALSE,TRUE)", "{3}"},
        {"UNIQUE({1,1,2},TRUE)", "{1,2}"},
        {"CHOOSECOLS({1,2,3;4,5,6},3,-3)", "{3,1;6,4}"},
        {"CHOOSEROWS({1,2;3,4;5,6},-1)", "{5,6}"},
        {"CHOOSEROWS({1,2},2)", "#VALUE!"},
        {"TAKE({1,2,3;4,5,6;7,8,9},2)", "{1,2,3;4,5,6}"},
        {"TAKE({1,2,3;4,5,6;7,8,9},-1,-2)", "{8,9}"},
        {"DROP({1,2,3;4,5,6;7,8,9},1,1)", "{5,6;8,9}"},
        {"DROP({1,2},1)", "#CALC!"},
        {"HSTACK({1;2},{3;4;5})", "{1,3;2,4;#N/A,5}"},
        {"VSTACK({1,2},{3})", "{1,2;3,#N/A}"},
        {"FREQUENCY({79,85,78,85,50,81,95,88,97},{70,79,89})", "{1;2;4;2}"},
        {"MODE.MULT(1,2,3,4,3,2,1,2,3)", "{2;3}"},
        {"TOCOL({1,2;3,4})", "{1;2;3;4}"},
        {"TOCOL({1,2;3,4},0,TRUE)", "{1;3;2;4}"},
        {"TOROW({1,#N/A;3,4},2)", "{1,3,4}"},
        {"WRAPROWS({1,2,3,4,5},2)", "{1,2;3,4;5,#N/A}"},
        {"WRAPCOLS({1,2,3},2,0)", "{1,3;2,0}"},
        {"EXPAND({1,2},2,3,\"-\")", "{1,2,\"-\";\"-\",\"-\",\"-\"}"},
        {"MMULT({1,2;3,4},{5;6})", "{17;39}"},
        {"MMULT({1,2},{1,2})", "#VALUE!"},
        {"MDETERM({3,6,1;1,1,0;3,10,2})", "1"},
        {"MDETERM({1,2;2,4})", "0"},
        {"MINVERSE({4,-1;2,0})", "{0,0.5;-1,2}"},
        {"MINVERSE({1,2;2,4})", "#NUM!"},
        {"MUNIT(2)", "{1,0;0,1}"},
        // The LAMBDA helpers; parameters are written _xlpm.x in files.
        {"MAP(C1:C3,LAMBDA(x,x*2))", "{20;40;60}"},
        {"MAP({1,2},{3,4},LAMBDA(_xlpm.a,_xlpm.b,_xlpm.a+_xlpm.b))", "{4,6}"},
        {"_xlfn.MAP({1,2},_xlfn.LAMBDA(_xlpm.x,_xlpm.x+1))", "{2,3}"},
        {"MAP(A1:A2,LAMBDA(x,UPPER(x)))", "{\"APPLE\";\"BANANA\"}"},
        {"MAP({1,2},{1;2},LAMBDA(a,b,a))", "#VALUE!"},
        {"MAP({1,2},LAMBDA(x,{1,2}))", "{#CALC!,#CALC!}"},
        {"MAP({1,2},LAMBDA(x,y,x))", "#VALUE!"},
        {"MAP({1,2},5)", "#VALUE!"},
        {"REDUCE(0,C1:C4,LAMBDA(acc,v,acc+v))", "100"},
        {"REDUCE(,{2,3},LAMBDA(acc,v,acc*v+1))", "4"},
        {"REDUCE(\"\",A1:A3,LAMBDA(t,v,t&LEFT(v)))", "\"abc\""},
        {"SCAN(0,{1,2,3},LAMBDA(acc,v,acc+v))", "{1,3,6}"},
        {"BYROW({1,2;3,4},LAMBDA(r,SUM(r)))", "{3;7}"},
        {"BYCOL({1,2;3,4},LAMBDA(c,MAX(c)))", "{3,4}"},
        {"BYROW({1,2;3,4},LAMBDA(r,r))", "{#CALC!;#CALC!}"},
        {"MAKEARRAY(2,3,LAMBDA(r,c,r*10+c))", "{11,12,13;21,22,23}"},
        {"MAKEARRAY(0,1,LAMBDA(r,c,1))", "#VALUE!"},
        {"LET(x,5,MAP({1,2},LAMBDA(y,x+y)))", "{6,7}"},
        {"LAMBDA(x,x+1)", "#CALC!"},
        {"SUM(SEQUENCE(10))", "55"},
        // Functions of single values apply item by item in an array formula.
        {"LEN(A1:A4)", "{5;6;6;4}"},
        {"SUM(LEN(A1:A4))", "21"},
        {"ROUND(B1:B4/4,1)", "{0.4;0.8;1.1;1.5}"},
        {"LEFT(A1:A2,{1,2})", "{\"a\",\"ap\";\"b\",\"ba\"}"},
        {"MOD({5,6,7},{2;3})", "{1,0,1;2,0,1}"},
        {"POWER({2,3},{1,2,3})", "{2,9,#N/A}"},
        {"IFERROR(1/(C1:C5-20),\"-\")", "{-0.1;\"-\";0.1;0.05;\"-\"}"},
        {"SUMPRODUCT(--ISNUMBER(SEARCH(\"an\",A1:A4)))", "1"},
        // Lookups look up each value of an array given as the one to find.
        {"VLOOKUP({\"date\";\"apple\"},A1:C4,3,FALSE)", "{40;10}"},
        {"MATCH(A3:A4,A1:A4,0)", "{3;4}"},
        {"XLOOKUP({\"banana\",\"fig\"},A1:A4,C1:C4,\"-\")", "{20,\"-\"}"},
        // Regression, checked against an independent spreadsheet program.
        {"LINEST({1;9;5;7},{0;4;2;3})", "{2,1}"},
        {"LINEST({1;9;5;7},{0;4;2;3},TRUE,TRUE)", "{2,1;0,0;1,0;#NUM!,2;35,0}"},
        {"INDEX(LINEST({1;9;5;7},{0;4;2;3},FALSE,TRUE),2,2)", "#N/A"},
        {"ROUND(INDEX(LINEST({1;9;5;7},{0;4;2;3},FALSE,TRUE),1,1),6)", "2.310345"},
        {"ROUND(INDEX(LINEST({1;9;5;7},{0;4;2;3},FALSE,TRUE),3,1),6)", "0.992263"},
        {"ROUND(INDEX(LINEST({1;9;5;7},{0;4;2;3},FALSE,TRUE),4,1),6)", "384.771429"},
        {R"(ROUND(INDEX(LINEST({142000;144000;151000;150000;139000;169000;126000;142900;163000;169000;149000},{2310,2,2,20;2333,2,2,12;2356,3,1.5,33;2379,3,2,43;2402,2,3,53;2425,4,2,23;2448,2,1.5,99;2471,2,2,34;2494,3,3,23;2517,4,4,55;2540,2,3,22},TRUE,TRUE),1,1),6)&" "&ROUND(INDEX(LINEST({142000;144000;151000;150000;139000;169000;126000;142900;163000;169000;149000},{2310,2,2,20;2333,2,2,12;2356,3,1.5,33;2379,3,2,43;2402,2,3,53;2425,4,2,23;2448,2,1.5,99;2471,2,2,34;2494,3,3,23;2517,4,4,55;2540,2,3,22},TRUE,TRUE),1,4),6)&" "&ROUND(INDEX(LINEST({142000;144000;151000;150000;139000;169000;126000;142900;163000;169000;149000},{2310,2,2,20;2333,2,2,12;2356,3,1.5,33;2379,3,2,43;2402,2,3,53;2425,4,2,23;2448,2,1.5,99;2471,2,2,34;2494,3,3,23;2517,4,4,55;2540,2,3,22},TRUE,TRUE),1,5),6)&" "&ROUND(INDEX(LINEST({142000;144000;151000;150000;139000;169000;126000;142900;163000;169000;149000},{2310,2,2,20;2333,2,2,12;2356,3,1.5,33;2379,3,2,43;2402,2,3,53;2425,4,2,23;2448,2,1.5,99;2471,2,2,34;2494,3,3,23;2517,4,4,55;2540,2,3,22},TRUE,TRUE),2,3),6)&" "&ROUND(INDEX(LINEST({142000;144000;151000;150000;139000;169000;126000;142900;163000;169000;149000},{2310,2,2,20;2333,2,2,12;2356,3,1.5,33;2379,3,2,43;2402,2,3,53;2425,4,2,23;2448,2,1.5,99;2471,2,2,34;2494,3,3,23;2517,4,4,55;2540,2,3,22},TRUE,TRUE),4,1),6))",
         R"("-234.237164 27.641387 52317.830507 400.066838 459.753674")"},
        {"ROUND(INDEX(LOGEST({33100;47300;69000;102000;150000;220000},{11;12;13;14;15;16}),1,1),"
         "6)&\" "
         "\"&ROUND(INDEX(LOGEST({33100;47300;69000;102000;150000;220000},{11;12;13;14;15;16}),"
         "1,2),6)",
         "\"1.463276 495.30477\""},
        {"ROUND(INDEX(TREND({133890;135000;135790;137300;138130;139100;139900;141120;141890;"
         "143230;144000;145290},{1;2;3;4;5;6;7;8;9;10;11;12},{13;14;15;16;17}),5),4)",
         "150244.2424"},
        {"ROUND(INDEX(GROWTH({33100;47300;69000;102000;150000;220000},{11;12;13;14;15;16},{17;"
         "18}),2),4)",
         "468536.0542"},
        {"INDEX(TREND({1;9;5;7}),3)&\" \"&INDEX({1;2;3},2)", "\"6.2 2\""},
        {"LINEST({1;2},{1,2;3,4;5,6})", "#REF!"},
        {"LOGEST({1;-2})", "#NUM!"},
        {"TEXTSPLIT(\"a,b;c\",\",\",\";\")", "{\"a\",\"b\";\"c\",#N/A}"},
        {"TEXTSPLIT(\"a,,b\",\",\")", "{\"a\",\"\",\"b\"}"},
        {"TEXTSPLIT(\"a,,b\",\",\",,TRUE)", "{\"a\",\"b\"}"},
        {"TEXTSPLIT(\"1x2X3\",\"x\",,,1,0)", "{\"1\",\"2\",\"3\"}"},
        {"TEXTSPLIT(\"a-b c\",{\"-\",\" \"})", "{\"a\",\"b\",\"c\"}"},
        {"ROWS(RANDARRAY(3,2))*COLUMNS(RANDARRAY(3,2))", "6"},
    };
    // LEN(A1:A4) gives 5, 6, 6 and 4, which sum to 21. IFERROR(1/(C1:C5-20),"-") turns 10, 30 and
    // 40 into -0.1, 0.1 and 0.05. It gives "-" for C2, whose difference is 0, and for C5's text.
    MemoryContext book = workbook();
    // Unlike expectAll, this loop passes row 20, column 10 and true itself, and every row expects
    // its whole array result.
    for (const Case& c : cases)
        EXPECT_EQ(show(book.evaluate(c.formula, {20, 10}, 0, true)), c.shown) << c.formula;
}

TEST(FormulaFunctions, Distributions)
{
    // The inverse rows feed back results of the forward rows. GAMMA.DIST(10.00001131,9,2,TRUE)
    // rounds to 0.068094, and GAMMA.INV(0.068094,9,2) returns about 10.00001 again, as the BETA
    // and LOGNORM pairs do. T.INV(0.5,3) is exactly 0, while probability 0 and GAMMA(-1) give
    // #NUM!.
    const Case cases[] = {
        {"ROUND(T.DIST(60,1,TRUE),8)", "0.99469533"},
        {"ROUND(T.DIST(8,3,FALSE),8)", "0.00073691"},
        {"ROUND(T.DIST.2T(1.959999998,60),8)", "0.05464493"},
        {"ROUND(T.DIST.RT(1.959999998,60),7)", "0.0273225"},
        {"ROUND(TDIST(1.959999998,60,2),8)", "0.05464493"},
        {"ROUND(T.INV(0.75,2),7)", "0.8164966"},
        {"ROUND(T.INV.2T(0.546449,60),6)", "0.606533"},
        {"T.INV(0,2)", "#NUM!"},
        {"T.INV(0.5,3)&\" \"&ROUND(T.INV(0.4999,10),9)", "\"0 -0.000256998\""},
        {"ROUND(CHISQ.DIST(0.5,1,TRUE),8)", "0.52049988"},
        {"ROUND(CHISQ.DIST(2,3,FALSE),8)", "0.20755375"},
        {"ROUND(CHISQ.DIST.RT(18.307,10),7)", "0.0500006"},
        {"ROUND(CHISQ.INV(0.93,1),6)", "3.28302"},
        {"ROUND(CHISQ.INV.RT(0.050001,10),5)", "18.30697"},
        {"ROUND(F.DIST(15.2069,6,4,TRUE),6)", "0.99"},
        {"ROUND(F.DIST(15.2069,6,4,FALSE),8)", "0.00122379"},
        {"ROUND(F.DIST.RT(15.2068649,6,4),6)", "0.01"},
        {"ROUND(F.INV(0.01,6,4),7)", "0.1093099"},
        {"ROUND(F.INV.RT(0.01,6,4),5)", "15.20686"},
        {"ROUND(BINOM.DIST(6,10,0.5,FALSE),7)", "0.2050781"},
        {"ROUND(BINOM.DIST(6,10,0.5,TRUE),7)", "0.828125"},
        {"BINOM.INV(6,0.5,0.75)", "4"},
        {"ROUND(BINOM.DIST.RANGE(60,0.75,45,50),6)", "0.52363"},
        {"ROUND(NEGBINOM.DIST(10,5,0.25,TRUE),7)", "0.3135141"},
        {"ROUND(NEGBINOM.DIST(10,5,0.25,FALSE),7)", "0.0550487"},
        {"ROUND(HYPGEOM.DIST(1,4,8,20,TRUE),4)", "0.4654"},
        {"ROUND(HYPGEOM.DIST(1,4,8,20,FALSE),4)", "0.3633"},
        {"ROUND(POISSON.DIST(2,5,TRUE),6)", "0.124652"},
        {"ROUND(POISSON.DIST(2,5,FALSE),6)", "0.084224"},
        {"ROUND(EXPON.DIST(0.2,10,TRUE),8)", "0.86466472"},
        {"ROUND(EXPON.DIST(0.2,10,FALSE),8)", "1.35335283"},
        {"ROUND(GAMMA.DIST(10.00001131,9,2,FALSE),6)", "0.032639"},
        {"ROUND(GAMMA.DIST(10.00001131,9,2,TRUE),6)", "0.068094"},
        {"ROUND(GAMMA.INV(0.068094,9,2),5)", "10.00001"},
        {"ROUND(GAMMA(2.5),6)&\" \"&ROUND(GAMMALN(4),7)", "\"1.32934 1.7917595\""},
        {"GAMMA(-1)", "#NUM!"},
        {"ROUND(BETA.DIST(2,8,10,TRUE,1,3),7)", "0.6854706"},
        {"ROUND(BETA.DIST(2,8,10,FALSE,1,3),7)", "1.4837646"},
        {"ROUND(BETA.INV(0.685470581,8,10,1,3),6)", "2"},
        {"ROUND(LOGNORM.DIST(4,3.5,1.2,TRUE),7)", "0.0390836"},
        {"ROUND(LOGNORM.DIST(4,3.5,1.2,FALSE),7)", "0.0176176"},
        {"ROUND(LOGNORM.INV(0.039084,3.5,1.2),4)", "4"},
        {"ROUND(WEIBULL.DIST(105,20,100,TRUE),6)", "0.929581"},
        {"ROUND(WEIBULL.DIST(105,20,100,FALSE),6)", "0.035589"},
        {"ROUND(CONFIDENCE.NORM(0.05,2.5,50),6)", "0.692952"},
        {"ROUND(CONFIDENCE.T(0.05,1,50),6)", "0.284197"},
        {"ROUND(FISHER(0.75),7)&\" \"&ROUND(FISHERINV(0.972955),4)", "\"0.9729551 0.75\""},
        {"ROUND(PHI(0.75),6)&\" \"&ROUND(GAUSS(2),8)", "\"0.301137 0.47724987\""},
        {"ROUND(Z.TEST({3,6,7,8,6,5,4,2,1,9},4),6)", "0.090574"},
        {"ROUND(T.TEST({3,4,5,8,9,1,2,4,5},{6,19,3,2,14,4,5,17,1},2,1),6)", "0.196016"},
        {"ROUND(T.TEST({3,4,5,8,9,1,2,4,5},{6,19,3,2,14,4,5,17,1},2,2),6)", "0.191996"},
        {"ROUND(T.TEST({3,4,5,8,9,1,2,4,5},{6,19,3,2,14,4,5,17,1},2,3),6)", "0.202294"},
        {"ROUND(CHISQ.TEST({58,35;11,25;10,23},{45.35,47.65;17.56,18.44;16.09,16.91}),6)",
         "0.000308"},
        {"ROUND(F.TEST({6,7,9,15,21},{20,28,31,38,40}),6)", "0.648318"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, Engineering)
{
    // Negative numbers go out as ten-digit two's complement, so DEC2BIN(-100) is 1110011100 and
    // BIN2DEC of ten ones is -1. 512 is past the 511 that ten binary digits hold, so it gives
    // #NUM!, as does asking for 9 in only 2 digits. The nested CONVERT turns 100 feet into metres
    // and then reads the result as feet again: 100*0.3048*0.3048 = 9.290304.
    const Case cases[] = {
        {"DEC2BIN(9,4)&\" \"&DEC2BIN(-100)", "\"1001 1110011100\""},
        {"DEC2BIN(512)", "#NUM!"},
        {"CONVERT(1,\"lbm\",\"kg\")", "0.45359237"},
        {"CONVERT(68,\"F\",\"C\")", "20"},
        {"CONVERT(100,\"C\",\"K\")", "373.15"},
        {"CONVERT(0,\"Reau\",\"Rank\")", "491.67"},
        {"CONVERT(2.5,\"ft\",\"sec\")", "#N/A"},
        {"CONVERT(CONVERT(100,\"ft\",\"m\"),\"ft\",\"m\")", "9.290304"},
        {"CONVERT(1,\"mi\",\"km\")", "1.609344"},
        {"CONVERT(1,\"km2\",\"m^2\")", "1000000"},
        {"CONVERT(1,\"cm3\",\"ml\")", "1"},
        {"CONVERT(1,\"kibyte\",\"bit\")", "8192"},
        {"CONVERT(1,\"Gbyte\",\"Mbyte\")", "1000"},
        {"CONVERT(1,\"gal\",\"l\")", "3.785411784"},
        {"CONVERT(1,\"hr\",\"mn\")", "60"},
        {"ROUND(CONVERT(1,\"HP\",\"W\"),6)", "745.699872"},
        {"CONVERT(1,\"kn\",\"m/hr\")", "1852"},
        {"CONVERT(1,\"kft\",\"m\")", "#N/A"}, // feet take no prefix
        {"CONVERT(1,\"M\",\"m\")", "#N/A"},   // units are told apart by case
        {"CONVERT(1,\"kibit\",\"kbit\")", "1.024"},
        {"CONVERT(1,\"kim\",\"m\")", "#N/A"}, // binary prefixes only for information
        {"CONVERT(\"a\",\"m\",\"ft\")", "#VALUE!"},
        {"DEC2BIN(9,2)", "#NUM!"},
        {"DEC2OCT(58,3)&\" \"&DEC2OCT(-100)", "\"072 7777777634\""},
        {"DEC2HEX(100,4)&\" \"&DEC2HEX(-54)", "\"0064 FFFFFFFFCA\""},
        {"BIN2DEC(1100100)&\" \"&BIN2DEC(\"1111111111\")", "\"100 -1\""},
        {"BIN2HEX(11111011,4)&\" \"&BIN2OCT(1100100)", "\"00FB 144\""},
        {"HEX2DEC(\"A5\")&\" \"&HEX2DEC(\"FFFFFFFF5B\")", "\"165 -165\""},
        {"HEX2BIN(\"F\",8)&\" \"&HEX2OCT(\"3B4E\")", "\"00001111 35516\""},
        {"OCT2DEC(54)&\" \"&OCT2BIN(3,3)&\" \"&OCT2HEX(100,4)", "\"44 011 0040\""},
        {"BIN2DEC(102)", "#NUM!"},
        {"BITAND(13,25)&\" \"&BITOR(23,10)&\" \"&BITXOR(5,3)", "\"9 31 6\""},
        {"BITLSHIFT(4,2)&\" \"&BITRSHIFT(13,2)&\" \"&BITLSHIFT(4,-2)", "\"16 3 1\""},
        {"BITAND(-1,1)", "#NUM!"},
        {"DELTA(5,4)&DELTA(5,5)&GESTEP(5,4)&GESTEP(-4,-3)", "\"0110\""},
        {"ROUND(ERF(0.745),9)&\" \"&ROUND(ERF(0,1.5),9)", "\"0.70792892 0.966105146\""},
        {"ROUND(ERFC(1),9)&\" \"&ROUND(ERF.PRECISE(1),9)", "\"0.157299207 0.842700793\""},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(FormulaFunctions, Database)
{
    // A small table (E1:H7) and criteria blocks (J1:K3) as the reference
    // documents them: trees with their height, age, yield and profit.
    MemoryContext book;
    const char* header[] = {"Tree", "Height", "Age", "Profit"};
    const char* tree[] = {"Apple", "Pear", "Cherry", "Apple", "Pear", "Apple"};
    const double height[] = {18, 12, 13, 14, 9, 8};
    const double age[] = {20, 12, 14, 15, 8, 9};
    const double profit[] = {105, 96, 105, 75, 76.8, 45};
    // Writes the headers into E1:H1 by stepping the column letter from E. So field number 4 in
    // DMAX and DMIN means the fourth header, Profit.
    for (int c = 0; c < 4; ++c)
        book.set(0, std::string(1, static_cast<char>('E' + c)) + "1", Value::text(header[c]));
    for (int r = 0; r < 6; ++r) {
        const std::string row = std::to_string(r + 2);
        book.set(0, "E" + row, Value::text(tree[r]));
        book.set(0, "F" + row, Value::number(height[r]));
        book.set(0, "G" + row, Value::number(age[r]));
        book.set(0, "H" + row, Value::number(profit[r]));
    }
    book.set(0, "J1", Value::text("Tree"));
    book.set(0, "K1", Value::text("Height"));
    book.set(0, "J2", Value::text("Apple"));
    book.set(0, "K2", Value::text(">10"));
    book.set(0, "J3", Value::text("Pear"));
    // Rows of the criteria block are alternatives, and every cell in a row must hold: J2:K2 asks
    // for an Apple taller than 10, and J3 for any Pear. That matches Apples of height 18 and 14
    // and both Pears, so DSUM of Profit is 105+75+96+76.8 = 352.8 and DCOUNT is 4. With J1:K2
    // alone, heights 18 and 14 average 16 and multiply to 252. DGET finds more than one row and
    // gives #NUM!, and an unknown field name gives #VALUE!.
    const Case cases[] = {
        {"DSUM(E1:H7,\"Profit\",J1:K3)", "352.8"},
        {"DCOUNT(E1:H7,\"Age\",J1:K3)", "4"},
        {"DCOUNTA(E1:H7,\"Tree\",J1:K2)", "2"},
        {"DAVERAGE(E1:H7,\"Height\",J1:K2)", "16"},
        {"DMAX(E1:H7,4,J1:K3)&\" \"&DMIN(E1:H7,4,J1:K3)", "\"105 75\""},
        {"DPRODUCT(E1:H7,\"Height\",J1:K2)", "252"},
        {"ROUND(DSTDEV(E1:H7,\"Profit\",J1:K3),6)", "14.688771"},
        {"DVARP(E1:H7,\"Profit\",J1:K3)", "161.82"},
        {"DGET(E1:H7,\"Age\",J1:K2)", "#NUM!"},
        {"DGET(E1:H7,\"Age\",J1:J2)", "#NUM!"},
        {"DSUM(E1:H7,\"Weight\",J1:K3)", "#VALUE!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(book.evaluate(c.formula)), c.shown) << c.formula;
}

// Approximate lookups search by halves as the application does, so that
// data out of order, blanks, errors and values of another kind give its
// answers rather than a scan's.
TEST(FormulaFunctions, ApproximateLookupsSearchByHalves)
{
    // Each block gives the search a different obstacle. A1:A5 hold 1 to 5 with blanks below, and
    // C2:C6 hold the same under a text header. G1:G5 has a blank at G3, I1:I4 put text at both
    // ends of two numbers, H1:H4 holds an error at H3, and K1:K7 is out of order.
    MemoryContext book;
    for (int r = 1; r <= 5; ++r) {
        book.set(0, "A" + std::to_string(r), Value::number(r)); // A6:A10 blank
        book.set(0, "B" + std::to_string(r), Value::number(r * 10));
        book.set(0, "C" + std::to_string(r + 1), Value::number(r)); // under a header
    }
    book.set(0, "C1", Value::text("Header"));
    const double gapped[] = {1, 2, 0, 4, 5}; // G3 blank
    for (int r = 1; r <= 5; ++r)
        if (gapped[r - 1] != 0)
            book.set(0, "G" + std::to_string(r), Value::number(gapped[r - 1]));
    book.set(0, "I1", Value::text("apple"));
    book.set(0, "I2", Value::number(1));
    book.set(0, "I3", Value::number(2));
    book.set(0, "I4", Value::text("zebra"));
    book.set(0, "H1", Value::number(1));
    book.set(0, "H2", Value::number(2));
    book.set(0, "H3", Value::error(ErrorCode::Div0));
    book.set(0, "H4", Value::number(9));
    const double unsorted[] = {5, 1, 9, 3, 7, 2, 8};
    for (int r = 1; r <= 7; ++r)
        book.set(0, "K" + std::to_string(r), Value::number(unsorted[r - 1]));
    // In K1:K7 the largest value not above 4 is 3 at position 4, yet the expected answer is 6,
    // where 2 sits. For LOOKUP(2,1/(K1:K7>4),K1:K7), each cell over 4 becomes 1 and the rest
    // #DIV/0!. Since 2 is above every 1, the last 1, at K7, returns 8. In the next row only K3
    // exceeds 8, so the result is A3's 3. XMATCH search mode 3 gives #VALUE!.
    const Case cases[] = {
        {"MATCH(3,A1:A10,1)", "3"},
        {"MATCH(3.5,A1:A10,1)", "3"},
        {"MATCH(6,A1:A10,1)", "5"},
        {"VLOOKUP(3,A1:B10,2,TRUE)", "30"},
        {"MATCH(4,G1:G5,1)", "4"},
        {"MATCH(3,G1:G5,1)", "2"},
        {"MATCH(3,C1:C6,1)", "4"},
        {"MATCH(2,I1:I4,1)", "3"},
        {"MATCH(\"m\",I1:I4,1)", "1"},
        {"MATCH(5,H1:H4,1)", "2"},
        {"MATCH(5.5,{9;8;#DIV/0!;4;1},-1)", "2"},
        {"MATCH(0.5,A1:A5)", "#N/A"},
        {"MATCH(2,{1,2,2,2,3})", "4"},
        // Out of order: the halves decide, not the first fit.
        {"MATCH(4,K1:K3)", "2"},
        {"MATCH(4,K1:K7)", "6"},
        {"LOOKUP(4,K1:K3,B1:B3)", "20"},
        {"HLOOKUP(4,{5,1,9},1)", "1"},
        {"HLOOKUP(4,{5,1,9,3,7},1)", "#N/A"},
        {"XMATCH(3,A1:A10,0,2)&XMATCH(3.5,A1:A5,-1,2)&XMATCH(3.5,A1:A5,1,2)", "\"334\""},
        {"XMATCH(4,{9,7,4,2},0,-2)&XMATCH(5,{9,7,4,2},1,-2)&XMATCH(5,{9,7,4,2},-1,-2)", "\"323\""},
        {"XMATCH(4,K1:K3,0,2)", "#N/A"},
        {"XLOOKUP(4,A1:A5,B1:B5,\"none\",0,2)&XLOOKUP(9,A1:A5,B1:B5,\"none\",0,2)", "\"40none\""},
        {"XMATCH(1,A1:A5,0,3)", "#VALUE!"},
        // The last match of a condition, errors stepped over.
        {"LOOKUP(2,1/(K1:K7>4),K1:K7)", "8"},
        {"LOOKUP(2,1/(K1:K7>8),A1:A7)", "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(book.evaluate(c.formula)), c.shown) << c.formula;
}

TEST(FormulaFunctions, IndirectReadsBothReferenceStyles)
{
    MemoryContext book = workbook();
    book.set(1, "B2", Value::text("there"));
    // At row 20, column 10, R[-19]C[-7] is row 1, column 3, which is C1's 10. Sheet2!R[-18]C[-8]
    // is B2 on the second sheet, set above to "there". In R1C1 style, C3 alone is all of column 3,
    // so SUM gives 100. A1 is not R1C1 text and gives #REF!, as does row 0.
    const Case cases[] = {
        {"INDIRECT(\"R2C3\",FALSE)", "20"},
        {"INDIRECT(\"r2c3\",0)", "20"},
        {"SUM(INDIRECT(\"R1C3:R3C3\",FALSE))", "60"},
        {"INDIRECT(\"'Sheet2'!R2C2\",FALSE)", "\"there\""},
        {"INDIRECT(\"Sheet2!R[-18]C[-8]\",FALSE)", "\"there\""},
        {"SUM(INDIRECT(\"C3\",FALSE))", "100"},
        {"INDIRECT(\"R[-19]C[-7]\",FALSE)", "10"},
        {"INDIRECT(\"R0C1\",FALSE)", "#REF!"},
        {"INDIRECT(\"C3\",TRUE)", "30"},
        {"INDIRECT(\"A1\",FALSE)", "#REF!"},
        {"INDIRECT(\"Nowhere!R1C1\",FALSE)", "#REF!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(book.evaluate(c.formula)), c.shown) << c.formula;
}

TEST(FormulaFunctions, ComplexNumbers)
{
    // The reference's examples, digits and all.
    const Case cases[] = {
        {R"(COMPLEX(3,4)&" "&COMPLEX(3,4,"j")&" "&COMPLEX(0,1)&" "&COMPLEX(1,0))",
         R"("3+4i 3+4j i 1")"},
        {R"(COMPLEX(1,1,"k"))", "#VALUE!"},
        {R"(IMABS("5+12i")&" "&IMAGINARY("3+4i")&" "&IMAGINARY("0-j")&" "&IMREAL("6-9i"))",
         R"("13 4 -1 6")"},
        {R"(ROUND(IMARGUMENT("3+4i"),8))", "0.92729522"},
        {R"(IMCONJUGATE("3+4i"))", R"("3-4i")"},
        {R"(IMCOS("1+i"))", R"("0.833730025131149-0.988897705762865i")"},
        {R"(IMDIV("-238+240i","10+24i"))", R"("5+12i")"},
        {R"(IMEXP("1+i"))", R"("1.46869393991589+2.28735528717884i")"},
        {R"(IMLN("3+4i"))", R"("1.6094379124341+0.927295218001612i")"},
        {R"(IMPOWER("2+3i",3))", R"("-46+9.00000000000001i")"},
        {R"(IMPRODUCT("3+4i","5-3i")&" "&IMPRODUCT("1+2i",30))", R"("27+11i 30+60i")"},
        {R"(IMSIN("4+3i"))", R"("-7.61923172032141-6.548120040911i")"},
        {R"(IMSQRT("1+i"))", R"("1.09868411346781+0.455089860562227i")"},
        {R"(IMSUB("13+4i","5+3i")&" "&IMSUM("3+4i","5-3i"))", R"("8+i 8+i")"},
        {R"(IMSUM("1+i","2+j"))", "#VALUE!"},
        {R"(IMREAL("1+2"))", "#NUM!"},
        {R"(IMLN(0))", "#NUM!"},
    };
    expectAll(std::begin(cases), std::end(cases));
}
